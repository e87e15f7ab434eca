// Program KIVO.VCL: the sample host application with the Sentro inspector in the same process.
//   KIVO.VCL                  runs the sample; the inspector opens a quarter of a second after start
//   KIVO.VCL --tour [--shots DIR]
//                             drives the sample and the inspector through a recorded tour, quits and
//                             prints the finished session archive's path (screenshots into DIR)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "SampleTour.h"
#include "SampleUnits.h"
#include "dmKivoVCLU.h"
#include "frmKivoVCLU.h"
#include "init/PlatformInit.h"
#include "inspector/VCL.NV.KIVO.DT.Sentro.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "rtl/UnitInit.h"
#include "tools/VCL.NVKIVO.Tools.h"
#include "vcl/Application.h"
#include "vcl/Signals.h"

namespace {
struct TOptions {
    bool Tour = false;
    std::string ShotsDir;
};

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tour") == 0)
            options.Tour = true;
        else if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc)
            options.ShotsDir = argv[++i];
    }
    return options;
}
}  // namespace

int main(int argc, char** argv) {
    ObjectRegistry::ReportUnfreedOnShutdown(true);
    const TOptions options = ParseOptions(argc, argv);
    InitializePlatform(argc, argv);
    RunUnitInitializations({VCL_NV_Logger_Unit, VCL_NVKIVO_Registry_Unit});
    // The tool units register their transforms right after the plugin registry exists.
    for (const TUnitInit* unit : KivoToolUnits()) RunUnitInitializations({*unit});
    RunUnitInitializations({VCL_NV_KIVO_DT_Sentro_Unit, KIVO_Sample_Unit});

    Application->Initialize();
    Application->SetMainFormOnTaskbar(true);
    Application->SetTitle("KIVO VCL Sample");
    TerminateOnSignals();
    Application->CreateForm(dmKIVO);
    Application->CreateForm(frmKIVOVCL);
    TSampleTour* tour = nullptr;
    if (options.Tour) {
        tour = new TSampleTour(Application, options.ShotsDir);
        tour->Start();
    }
    Application->Run();

    const std::string archive = tour ? tour->ArchivePath() : std::string();
    const bool tourFailed = tour && tour->Failed();
    // Newest first: the inspector window (its session finishes the archive), the main form, the data module.
    Application->DestroyComponents();
    RunUnitFinalizations();
    FinalizePlatform();

    if (!options.Tour) return 0;
    if (archive.empty() || !std::filesystem::exists(archive)) {
        std::fprintf(stderr, "Tour: no finished session archive%s%s\n", archive.empty() ? "" : " at ", archive.c_str());
        return 1;
    }
    std::printf("Tour: finished session archive %s\n", archive.c_str());
    return tourFailed ? 1 : 0;
}
