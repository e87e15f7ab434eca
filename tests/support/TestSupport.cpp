/*
 * Makes folders for tests and changes environment variables for one scope. MakeTempDir records its
 * folders in a list behind a mutex, and RemoveTempDirs deletes them and clears the list. The scope
 * classes save the old value and put it back when destroyed.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

namespace {
struct TTempDirs {
    std::mutex Lock;
    std::vector<std::filesystem::path> Made;
};
TTempDirs& TempDirs() {
    static TTempDirs dirs;
    return dirs;
}
}  // namespace

std::string TestOutputDir() {
    const char* env = std::getenv("KIVO_TEST_OUTPUT");
    // An empty variable counts as unset.
    std::filesystem::path dir = env && *env ? env : (std::filesystem::temp_directory_path() / "kivo-test-output");
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string MakeTempDir(const std::string& APrefix) {
    std::random_device rd;
    for (;;) {
        auto dir = std::filesystem::temp_directory_path() / (APrefix + "-" + std::to_string(rd()));
        // False means the name is already taken, so another number is drawn; other errors throw.
        if (std::filesystem::create_directory(dir)) {
            std::lock_guard guard(TempDirs().Lock);
            TempDirs().Made.push_back(dir);
            return dir.string();
        }
    }
}

void RemoveTempDirs() {
    std::lock_guard guard(TempDirs().Lock);
    for (const auto& dir : TempDirs().Made) {
        std::error_code ec;  // a folder a test removed itself is fine
        std::filesystem::remove_all(dir, ec);
    }
    TempDirs().Made.clear();
}

ScopedTZ::ScopedTZ(const char* AZone) {
    // FOld stays empty when TZ was not set, so the destructor removes the variable instead of
    // setting it to "".
    if (const char* old = std::getenv("TZ")) FOld = old;
    setenv("TZ", AZone, 1);
    tzset();
}

// The folder is made before TMPDIR changes, so it lies in the previous temporary folder.
ScopedTmpDir::ScopedTmpDir(const std::string& APrefix) : FPath(MakeTempDir(APrefix)) {
    if (const char* old = std::getenv("TMPDIR")) FOld = old;
    setenv("TMPDIR", FPath.c_str(), 1);
}

ScopedTmpDir::~ScopedTmpDir() {
    if (FOld)
        setenv("TMPDIR", FOld->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

ScopedTZ::~ScopedTZ() {
    if (FOld)
        setenv("TZ", FOld->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
