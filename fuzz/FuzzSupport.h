// Start-up shared by the harnesses that read into platform classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The application object on Qt's offscreen platform, the platform's classes registered, and a
// logger that drops every line: a fuzzing run never reaches a delivery tick, so a real logger
// would only grow. Call from LLVMFuzzerInitialize.
void StartPlatformForFuzzing(int* AArgc, char*** AArgv);

inline std::string InputText(const uint8_t* AData, size_t ASize) { return std::string(reinterpret_cast<const char*>(AData), ASize); }
