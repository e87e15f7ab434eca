// Opening a web address, a file or a folder with the desktop's handler, through a replaceable
// seam so that tests can watch what would be opened.
#pragma once

#include <functional>
#include <string>

using TShellOpenHandler = std::function<bool(const std::string& ATarget)>;

// Opens an http(s)/mailto address, or an existing file or folder, with the desktop's handler.
// Nothing is ever run as a command; other targets are refused. Returns whether it was handed over.
bool ShellOpen(const std::string& ATarget);
// Replaces the handler (an empty one restores the desktop's); returns the one in place.
TShellOpenHandler SetShellOpenHandler(TShellOpenHandler AHandler);
