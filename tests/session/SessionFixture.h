// Shared fixture of the session tests: a private temporary folder (so the session folder lands
// there), the log lines written meanwhile, and small readers of archives and JSON records.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "fnc/TMSFNCJSONReader.h"
#include "fnc/TMSFNCPersistence.h"
#include "model/VCL.NV.Logger.h"
#include "rtl/DateUtils.h"
#include "rtl/IOUtils.h"
#include "rtl/Zip.h"

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = MakeTempDir("kivo-session");
        const char* tmp = std::getenv("TMPDIR");
        FOldTmp = tmp ? tmp : "";
        FHadTmp = tmp != nullptr;
        setenv("TMPDIR", FDir.c_str(), 1);
        FSettings = FormatSettings;
        TakeLog();
    }
    void TearDown() override {
        if (FHadTmp)
            setenv("TMPDIR", FOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        SetNowProvider(nullptr);
        FormatSettings = FSettings;
    }

    // Every line logged since the last call, oldest first.
    static std::vector<std::string> TakeLog() {
        std::vector<std::string> lines;
        if (auto* logger = dynamic_cast<TNVLogger*>(Logger.get())) {
            logger->DeliverNow();
            for (auto& m : logger->LogQueue()) lines.push_back(m->Msg);
        }
        return lines;
    }
    static int Count(const std::vector<std::string>& ALines, const std::string& AText) {
        return static_cast<int>(std::count(ALines.begin(), ALines.end(), AText));
    }

    static std::vector<std::string> EntryNames(const std::string& APath) {
        TZipFile zip;
        zip.Open(APath, zmRead);
        return zip.FileNames();
    }
    static std::string EntryText(const std::string& APath, const std::string& AEntry) {
        TZipFile zip;
        zip.Open(APath, zmRead);
        const TBytes data = zip.Read(AEntry);
        return std::string(data.begin(), data.end());
    }
    static std::string ArchiveComment(const std::string& APath) {
        TZipFile zip;
        zip.Open(APath, zmRead);
        return zip.Comment();
    }
    // `unzip -t` on the archive: 0 when it passes; -1 when unzip is not installed.
    static int UnzipTest(const std::string& APath) {
        if (std::system("command -v unzip >/dev/null 2>&1") != 0) return -1;
        const int rc = std::system(("unzip -tqq '" + APath + "' >/dev/null 2>&1").c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : 99;
    }
    // The keys of a JSON object in their order (nested values skipped).
    static std::vector<std::string> Keys(const std::string& AJson) {
        TTMSFNCJSONReader r(AJson);
        std::vector<std::string> keys;
        r.ReadBeginObject();
        while (r.HasNext()) {
            keys.push_back(r.ReadName());
            r.SkipValue();
        }
        return keys;
    }
    static std::string Json(TObject* AObject) { return TTMSFNCPersistence::SaveSettingsToString(AObject); }
    static void FreezeClock(TDateTime AValue) {
        SetNowProvider([AValue] { return AValue; });
    }

    std::string FDir;

private:
    std::string FOldTmp;
    bool FHadTmp = false;
    TFormatSettings FSettings;
};
