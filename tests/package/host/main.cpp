// A host with the inspector's model in it: a form of its own, the repository built over it, and the
// session archive that the model's session writes and finishes.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "init/PlatformInit.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/UnitInit.h"
#include "session/VCL.NV.SupportSession.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

int main(int argc, char** argv) {
    InitializePlatform(argc, argv);
    RunUnitInitializations({VCL_NV_Logger_Unit, VCL_NVKIVO_Registry_Unit});
    TForm* form = TForm::CreateNew(Application);
    form->SetName("frmHost");
    auto* button = new TButton(form);
    button->SetName("btnHost");
    button->SetParent(form);
    std::string archive;
    {
        auto repository = std::make_unique<TNVSRepository>();
        archive = std::filesystem::path(repository->Session()->SessionPath()).replace_extension(".kivosess").string();
        std::printf("host: %d roots\n", repository->RootCount());
    }
    Application->DestroyComponents();
    RunUnitFinalizations();
    FinalizePlatform();
    if (!std::filesystem::exists(archive)) {
        std::fprintf(stderr, "host: no finished archive %s\n", archive.c_str());
        return 1;
    }
    std::printf("host: finished archive %s\n", archive.c_str());
    return 0;
}
