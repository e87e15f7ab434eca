// Helpers shared by the test executables.
#pragma once

#include <string>

// Folder where tests leave files for a person to open (screenshots, archives); created on demand.
std::string TestOutputDir();
// A fresh, empty temporary folder for one test; removed at process end is not guaranteed.
std::string MakeTempDir(const std::string& APrefix);
