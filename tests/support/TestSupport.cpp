#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <random>

std::string TestOutputDir() {
    const char* env = std::getenv("KIVO_TEST_OUTPUT");
    std::filesystem::path dir = env && *env ? env : (std::filesystem::temp_directory_path() / "kivo-test-output");
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string MakeTempDir(const std::string& APrefix) {
    std::random_device rd;
    for (;;) {
        auto dir = std::filesystem::temp_directory_path() / (APrefix + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(dir)) return dir.string();
    }
}
