/*
 * Collects the facts about the system once, on the first query, and answers later queries from
 * that one record. The accessors at the end read it through Facts(), which asks uname first and
 * then PrettyName(); the platform and the service pack numbers are constants and need no query.
 */
#include "rtl/OSVersion.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>

namespace {

struct TOSFacts {
    TOSArchitecture Architecture = arIntelX64;
    int Major = 0, Minor = 0, Build = 0;
    std::string Name;
};

std::string PrettyName() {
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// The initialiser runs once even when threads race to the first call. If uname fails the defaults
// stay: x64, zeros and an empty name.
const TOSFacts& Facts() {
    static const TOSFacts facts = [] {
        TOSFacts f;
        utsname u{};
        if (uname(&u) == 0) {
            const std::string machine = u.machine;
            if (machine == "x86_64" || machine == "amd64") f.Architecture = arIntelX64;
            else if (machine == "aarch64" || machine == "arm64") f.Architecture = arARM64;
            else if (machine.rfind("arm", 0) == 0) f.Architecture = arARM32;
            else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") f.Architecture = arIntelX86;
            else f.Architecture = static_cast<TOSArchitecture>(-1);  // none of the known ones
            // "6.1.0-13-amd64" gives 6, 1, 0; with "6.1" the scan ends early and Build stays 0.
            std::sscanf(u.release, "%d.%d.%d", &f.Major, &f.Minor, &f.Build);
            f.Name = PrettyName();
            if (f.Name.empty()) f.Name = std::string("Linux ") + u.release;
        }
        return f;
    }();
    return facts;
}

}  // namespace

TOSArchitecture TOSVersion::Architecture() { return Facts().Architecture; }
TOSPlatform TOSVersion::Platform() { return pfLinux; }
int TOSVersion::Major() { return Facts().Major; }
int TOSVersion::Minor() { return Facts().Minor; }
int TOSVersion::Build() { return Facts().Build; }
int TOSVersion::ServicePackMajor() { return 0; }
int TOSVersion::ServicePackMinor() { return 0; }
std::string TOSVersion::Name() { return Facts().Name; }
