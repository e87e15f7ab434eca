// The running operating system: family, processor architecture, version numbers and product name.
#pragma once

#include <string>

// A fixed underlying type: values outside the list (a processor this table does not know) stay valid.
enum TOSArchitecture : int { arIntelX86, arIntelX64, arARM32, arARM64 };
enum TOSPlatform : int { pfWindows, pfMacOS, pfiOS, pfAndroid, pfWinRT, pfLinux };

// Answered once from the kernel (uname) and /etc/os-release. On Linux Major, Minor and Build are the
// kernel's release numbers ("6.1.0" gives 6, 1, 0); service pack numbers are 0; Name is the
// distribution's PRETTY_NAME, or "Linux" plus the kernel release when that is missing.
class TOSVersion {
public:
    static TOSArchitecture Architecture();
    static TOSPlatform Platform();
    static int Major();
    static int Minor();
    static int Build();
    static int ServicePackMajor();
    static int ServicePackMinor();
    static std::string Name();
};
