#include "inspector/VCL.NV.KIVO.DT.Sentro.h"

#include "vcl/Timer.h"
// Built with KIVO_SENTRO_OFF for a host with the inspector compiled out: the components keep their
// published state, so the host's form texts still read, and do nothing else.
#ifndef KIVO_SENTRO_OFF
#include "inspector/VCL.NV.KIVO.Sentro.h"
#endif

KIVO_BEGIN_CLASS(TNVKIVOSentro, "VCL.NV.KIVO.DT.Sentro")
    KIVO_PROP_RO(Version);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TNVKIVOAppInspectorVCL, "VCL.NV.KIVO.DT.Sentro")
    KIVO_PROP(FormHeight).Default(480);
    KIVO_PROP(FormWidth).Default(480);
    KIVO_PROP(ReOpenInspectors).Default(true);
    KIVO_PROP(ShowOnStartup).Default(true);
    KIVO_PROP(StartupDelay).Default(1500);
KIVO_END_CLASS

// [SECTION] Button
// [SECTION] Start-up component
// [SECTION] Unit

// [SECTION] Button

TNVKIVOSentro::TNVKIVOSentro(TComponent* AOwner) : TButton(AOwner) {
#ifndef KIVO_SENTRO_OFF
    // Anonymous, so a host's form text never stores it; a stored handler replaces it.
    OnClick.Bind([](TObject*) { TNVKIVOSentroAPI::ShowSentro(); });
#endif
    SetCaption("Sentro");
}

TNVKIVOSentro::~TNVKIVOSentro() = default;

// [SECTION] Start-up component

#ifdef KIVO_SENTRO_OFF
TNVKIVOAppInspectorVCL::TNVKIVOAppInspectorVCL(TComponent* AOwner) : TComponent(AOwner) {}

void TNVKIVOAppInspectorVCL::TOptionsDeleter::operator()(TNVKIVOSentroOptions*) const {}
#else
TNVKIVOAppInspectorVCL::TNVKIVOAppInspectorVCL(TComponent* AOwner)
    : TComponent(AOwner), FSentroOptions(new TNVKIVOSentroOptions(true)) {
    FSentroOptions->SetFormWidth(480);
    FSentroOptions->SetFormHeight(480);
}

void TNVKIVOAppInspectorVCL::TOptionsDeleter::operator()(TNVKIVOSentroOptions* AOptions) const { delete AOptions; }
#endif

TNVKIVOAppInspectorVCL::~TNVKIVOAppInspectorVCL() = default;

void TNVKIVOAppInspectorVCL::Loaded() {
    TComponent::Loaded();
#ifndef KIVO_SENTRO_OFF
    if (IsDesigning()) return;
    auto* timer = new TTimer(this);
    FStartTimer = timer;
    timer->SetEnabled(false);
    timer->OnTimer.Bind(this, &TNVKIVOAppInspectorVCL::StartTimerTick, "StartTimerTick");
    timer->SetInterval(FStartupDelay);
    timer->SetEnabled(FShowOnStartup);
#endif
}

void TNVKIVOAppInspectorVCL::StartTimerTick(TObject*) {
    if (FShowOnStartup) ShowSentro();
    FStartTimer->SetEnabled(false);
}

void TNVKIVOAppInspectorVCL::ShowSentro() {
#ifndef KIVO_SENTRO_OFF
    FSentroOptions->SetFormWidth(FFormWidth);
    FSentroOptions->SetFormHeight(FFormHeight);
    FSentroOptions->SetReOpenInspectors(FReOpenInspectors);
    TNVKIVOSentroAPI::ShowSentro(FSentroOptions.get());
#endif
}

// [SECTION] Unit

namespace {
void InitializeSentroDTUnit() { RegisterClasses({TNVKIVOSentro::ClassInfo(), TNVKIVOAppInspectorVCL::ClassInfo()}); }
void FinalizeSentroDTUnit() {
    UnRegisterClass(TNVKIVOSentro::ClassInfo());
    UnRegisterClass(TNVKIVOAppInspectorVCL::ClassInfo());
}
}  // namespace

const TUnitInit VCL_NV_KIVO_DT_Sentro_Unit{"VCL.NV.KIVO.DT.Sentro", InitializeSentroDTUnit, FinalizeSentroDTUnit};
