// Helpers shared by the test executables.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

// Folder where tests leave files for a person to open (screenshots, archives); created on demand.
std::string TestOutputDir();
// A fresh, empty temporary folder, named APrefix + "-" + a random number. The test main removes
// every folder made here, with its content, when the tests end (RemoveTempDirs), so a test run
// leaves the temporary folder as it found it.
std::string MakeTempDir(const std::string& APrefix);
void RemoveTempDirs();

// Sets TZ for one scope and restores the previous zone afterwards.
class ScopedTZ {
public:
    explicit ScopedTZ(const char* AZone);
    ~ScopedTZ();
    ScopedTZ(const ScopedTZ&) = delete;
    ScopedTZ& operator=(const ScopedTZ&) = delete;

private:
    std::optional<std::string> FOld;
};

// Points TMPDIR at a fresh folder from MakeTempDir for one scope and restores the previous value
// afterwards, so what the code under test writes to "the temporary folder" stays the test's own.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::string& APrefix);
    ~ScopedTmpDir();
    ScopedTmpDir(const ScopedTmpDir&) = delete;
    ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    std::optional<std::string> FOld;
};

// The component at a path of names, each owned by the one before ("FramedVCL1.GridPanel1"), as T;
// nullptr, and a test failure, when there is none of that class.
template <class T = TComponent>
T* Find(TComponent* ARoot, const std::string& APath) {
    TComponent* c = ARoot;
    for (const std::string& name : SplitString(APath, '.')) c = c ? c->FindComponent(name) : nullptr;
    auto* typed = dynamic_cast<T*>(c);
    if (!typed) ADD_FAILURE() << "no " << T::StaticClassName << " at " << APath;
    return typed;
}
