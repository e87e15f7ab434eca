// kivo-session-viewer: a session archive (".kivosess", or the ".kivoinsp" a killed program left)
// shown without the program that recorded it, or written out as one HTML report.
//
//   kivo-session-viewer ARCHIVE                  the viewer window
//   kivo-session-viewer --html OUT.html ARCHIVE  the report, then exit
// For automation (tests, measurements):
//   --screenshot OUT.png   open, show the step list, save the window's picture and exit
//   --exit-when-shown      open, show the step list, print how long that took and exit
//
// Exit codes: 0 done; 2 the file is missing or not a session archive, or the command line is
// wrong; 1 any other failure (a report that cannot be written).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/VCL.NV.Logger.h"
#include "init/PlatformInit.h"
#include "rtl/UnitInit.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionReport.h"
#include "vcl/Application.h"
#include "vcl/Graphics.h"
#include "views/VCL.NV.CV.SessionViewerWindow.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kProgram = "kivo-session-viewer";
constexpr int kDone = 0, kFailed = 1, kNotAnArchive = 2;

struct TOptions {
    std::string Archive;
    std::string HtmlOut;
    std::string ScreenshotOut;
    bool ExitWhenShown = false;
};

int Usage(const std::string& AProblem) {
    std::fprintf(stderr,
                 "%s: %s\nusage: %s ARCHIVE\n       %s --html OUT.html ARCHIVE\n"
                 "       %s [--screenshot OUT.png | --exit-when-shown] ARCHIVE\n",
                 kProgram, AProblem.c_str(), kProgram, kProgram, kProgram);
    return kNotAnArchive;
}

// False (after the usage text) when the command line is not understood.
bool ParseArguments(int AArgc, char** AArgv, TOptions& AOptions, int& AExitCode) {
    std::vector<std::string> rest;
    for (int i = 1; i < AArgc; ++i) {
        const std::string arg = AArgv[i];
        if ((arg == "--html" || arg == "--screenshot") && i + 1 < AArgc)
            (arg == "--html" ? AOptions.HtmlOut : AOptions.ScreenshotOut) = AArgv[++i];
        else if (arg == "--exit-when-shown")
            AOptions.ExitWhenShown = true;
        else if (arg.starts_with("--"))
            return (AExitCode = Usage("unknown option or missing value: " + arg)), false;
        else
            rest.push_back(arg);
    }
    if (rest.size() != 1) return (AExitCode = Usage(rest.empty() ? "no archive given" : "one archive at a time")), false;
    AOptions.Archive = rest[0];
    return true;
}

// False (after the message) for a file that is missing or is not a session archive.
bool IsSessionArchive(const std::string& APath) {
    try {
        SessionArchiveNotes(APath);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return false;
    }
}

int WriteReport(const TOptions& AOptions) {
    try {
        WriteSessionHtmlReport(AOptions.Archive, AOptions.HtmlOut);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return kFailed;
    }
    std::printf("Report written: %s\n", AOptions.HtmlOut.c_str());
    return kDone;
}

int ShowViewer(const TOptions& AOptions, Clock::time_point AStart) {
    TNVCVSessionViewerWindow* window = nullptr;
    Application->CreateForm(window);
    try {
        window->OpenArchive(AOptions.Archive);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return kNotAnArchive;
    }
    if (AOptions.ScreenshotOut.empty() && !AOptions.ExitWhenShown) {
        Application->Run();
        return kDone;
    }
    window->Show();
    Application->ProcessMessages();
    window->Repaint();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - AStart).count();
    if (!AOptions.ScreenshotOut.empty()) window->GetFormImage()->SaveToFile(AOptions.ScreenshotOut);
    std::printf("shown %d steps in %.1f ms\nstatus: %s\n", window->Session()->Steps()->Count(), ms, window->StatusText().c_str());
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    TOptions options;
    int exitCode = kDone;
    if (!ParseArguments(argc, argv, options, exitCode)) return exitCode;
    if (!IsSessionArchive(options.Archive)) return kNotAnArchive;
    // Writing a report needs no display.
    if (!options.HtmlOut.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitializePlatform(argc, argv);
    Application->SetTitle("KIVO Session Viewer");
    RunUnitInitializations({VCL_NV_Logger_Unit});
    exitCode = options.HtmlOut.empty() ? ShowViewer(options, start) : WriteReport(options);
    if (Application->MainForm()) delete Application->MainForm();
    RunUnitFinalizations();
    FinalizePlatform();
    return exitCode;
}
