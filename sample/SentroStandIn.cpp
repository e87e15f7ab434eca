/*
 * Provides an inspector window that owns a repository, and two ways to open it: a button, and a
 * component that opens it after a delay. Both end in TNVKIVOSentroAPI::ShowSentro, which keeps to
 * one window by searching the screen's forms first.
 */
#include "SentroStandIn.h"

#include "SentroAccess.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/TypInfo.h"
#include "session/VCL.NV.SupportSession.h"
#include "vcl/Application.h"
#include "vcl/Timer.h"

KIVO_IMPLEMENT_CLASS(TNVKIVOSentroOptions, "VCL.NVKIVO.SentroCV")
KIVO_IMPLEMENT_CLASS(TNVKIVOSentroForm, "VCL.NV.KIVO.Sentro")

KIVO_BEGIN_CLASS(TNVKIVOSentro, "VCL.NV.KIVO.DT.Sentro")
    KIVO_PROP_RO(Version);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVKIVOAppInspectorVCL, "VCL.NV.KIVO.DT.Sentro")
    KIVO_PROP(FormHeight).Default(480);
    // The defaults here repeat the member initialisers in the header. A VCL default only tells
    // streaming which value may be left out, so both places must agree.
    KIVO_PROP(FormWidth).Default(480);
    KIVO_PROP(ReOpenInspectors).Default(true);
    KIVO_PROP(ShowOnStartup).Default(true);
    KIVO_PROP(StartupDelay).Default(1500);
KIVO_END_CLASS

TNVKIVOSentroForm::TNVKIVOSentroForm(TComponent* AOwner, const TNVKIVOSentroOptions* ASentroOptions) : TForm(AOwner) {
    SetWidth(ASentroOptions ? ASentroOptions->FormWidth() : 480);
    SetHeight(ASentroOptions ? ASentroOptions->FormHeight() : 480);
    SetCaption("Sentro by Nuvaro - VCL - 2022.11.15");
    SetName("NVSentroToolForm");
    AfterConstruction();
    FRepository = std::make_unique<TNVSRepository>();
}

// The model (and with it the session, which finishes the archive) goes before the window's controls.
TNVKIVOSentroForm::~TNVKIVOSentroForm() { FRepository.reset(); }

void TNVKIVOSentroAPI::ShowSentro(const TNVKIVOSentroOptions* ASentroOptions) {
    // An existing window is shown, and restored if minimised; the options are then ignored.
    if (TForm* window = SentroWindow()) {
        window->Show();
        if (window->WindowState() == wsMinimized) window->SetWindowState(wsNormal);
        return;
    }
    TNVKIVOSentroForm* form = nullptr;
    try {
        form = new TNVKIVOSentroForm(Application, ASentroOptions);
        form->Show();
    } catch (const Exception&) {
        // If the constructor threw, form is still null and the delete does nothing.
        delete form;
        throw Exception("Failed to create Support form");
    }
}

TNVKIVOSentro::TNVKIVOSentro(TComponent* AOwner) : TButton(AOwner) {
    OnClick.Bind(this, &TNVKIVOSentro::SentroClick, "SentroClick");
    SetCaption("Sentro");
}

void TNVKIVOSentro::SentroClick(TObject*) { TNVKIVOSentroAPI::ShowSentro(); }

TNVKIVOAppInspectorVCL::TNVKIVOAppInspectorVCL(TComponent* AOwner)
    : TComponent(AOwner), FSentroOptions(std::make_unique<TNVKIVOSentroOptions>(true)) {}

TNVKIVOAppInspectorVCL::~TNVKIVOAppInspectorVCL() = default;

void TNVKIVOAppInspectorVCL::Loaded() {
    TComponent::Loaded();
    // Loaded runs after the properties are read from the form text, so the delay and the flag
    // below have their final values. At design time no timer is made.
    if (ComponentState().Contains(csDesigning)) return;
    FStartTimer = new TTimer(this);
    FStartTimer->SetEnabled(false);
    FStartTimer->OnTimer.Bind(this, &TNVKIVOAppInspectorVCL::StartTimerTick, "StartTimerTick");
    FStartTimer->SetInterval(FStartupDelay);
    FStartTimer->SetEnabled(FShowOnStartup);
}

void TNVKIVOAppInspectorVCL::ShowSentro() {
    // Copied at the moment of showing, so property changes made until then still count.
    FSentroOptions->SetFormWidth(FFormWidth);
    FSentroOptions->SetFormHeight(FFormHeight);
    FSentroOptions->SetReOpenInspectors(FReOpenInspectors);
    TNVKIVOSentroAPI::ShowSentro(FSentroOptions.get());
}

void TNVKIVOAppInspectorVCL::StartTimerTick(TObject*) {
    // The flag is read again, so clearing it during the delay keeps the window closed.
    if (FShowOnStartup) ShowSentro();
    FStartTimer->SetEnabled(false);
}

TForm* SentroWindow() {
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->ClassType() == TNVKIVOSentroForm::ClassInfo()) return static_cast<TForm*>(Screen->Forms(i));
    return nullptr;
}

TNVSSession* SentroSession() {
    auto* window = static_cast<TNVKIVOSentroForm*>(SentroWindow());
    return window && window->Repository() ? window->Repository()->Session() : nullptr;
}

void RegisterSentroEmbedding() {
    RegisterClasses({TNVKIVOSentro::ClassInfo(), TNVKIVOAppInspectorVCL::ClassInfo()});
}
