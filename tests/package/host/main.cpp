// A host program built against the installed KivoSentro package, as a user's project would be: its
// form, read from its form text, carries the Sentro button and the start-up component. With the
// inspector built in, the start-up component opens the inspector and the session archive is
// finished at exit; built with -DKIVO_SENTRO=OFF, both components read and do nothing.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "init/PlatformInit.h"
#include "inspector/VCL.NV.KIVO.DT.Sentro.h"
#include "rtl/Streaming.h"
#include "rtl/UnitInit.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#ifndef KIVO_SENTRO_OFF
#include "inspector/VCL.NV.KIVO.Sentro.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "session/VCL.NV.SupportSession.h"
#endif

namespace {
const char* const HostForm = R"(object frmHost: TForm
  Caption = 'Host'
  ClientHeight = 120
  ClientWidth = 240
  object btnSentro: TNVKIVOSentro
    Left = 8
    Top = 8
    Width = 75
    Height = 25
  end
  object AppInspector: TNVKIVOAppInspectorVCL
    StartupDelay = 0
    FormWidth = 640
  end
end
)";
}  // namespace

int main(int argc, char** argv) {
    InitializePlatform(argc, argv);
#ifndef KIVO_SENTRO_OFF
    RunUnitInitializations({VCL_NV_Logger_Unit, VCL_NVKIVO_Registry_Unit});
#endif
    RunUnitInitializations({VCL_NV_KIVO_DT_Sentro_Unit});
    auto* form = dynamic_cast<TForm*>(CreateComponentFromText(HostForm, Application));
    auto* button = form ? dynamic_cast<TNVKIVOSentro*>(form->FindComponent("btnSentro")) : nullptr;
    auto* starter = form ? dynamic_cast<TNVKIVOAppInspectorVCL*>(form->FindComponent("AppInspector")) : nullptr;
    if (!button || !starter || starter->FormWidth() != 640) {
        std::fprintf(stderr, "host: the form text did not read\n");
        return 1;
    }
    form->Show();
    Application->ProcessMessagesFor(300);
    button->Click();
    Application->ProcessMessagesFor(100);
    int result = 0;
#ifdef KIVO_SENTRO_OFF
    std::printf("host: inspector compiled out, button '%s'\n", button->Caption().c_str());
    Application->DestroyComponents();
    RunUnitFinalizations();
    FinalizePlatform();
#else
    TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
    TNVCVSentro* controller = window ? window->UITools() : nullptr;
    if (!window || !window->Visible() || !controller || !controller->Repository()) {
        std::fprintf(stderr, "host: the inspector did not open\n");
        return 1;
    }
    std::printf("host: inspector open, %d roots\n", controller->Repository()->RootCount());
    const std::string archive =
        std::filesystem::path(controller->Repository()->Session()->SessionPath()).replace_extension(".kivosess").string();
    Application->DestroyComponents();
    RunUnitFinalizations();
    FinalizePlatform();
    if (!std::filesystem::exists(archive)) {
        std::fprintf(stderr, "host: no finished archive %s\n", archive.c_str());
        result = 1;
    } else {
        std::printf("host: finished archive %s\n", archive.c_str());
    }
#endif
    return result;
}
