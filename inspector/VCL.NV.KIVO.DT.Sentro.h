// The two components a host drops on one of its forms: a button that opens the inspector and a
// non-visual component that opens it a while after start-up. Both stream with the host's form text.
#pragma once

#include <memory>
#include <string>

#include "rtl/UnitInit.h"
#include "vcl/StdCtrls.h"

class TNVKIVOSentroOptions;
class TTimer;

// A push button captioned "Sentro" that opens the inspector with default settings. A caption or
// click handler stored in the host's form text replaces these.
class TNVKIVOSentro : public TButton {
    KIVO_CLASS(TNVKIVOSentro, TButton)
public:
    static constexpr const char* SentroVersion = "2.1.0.0";

    explicit TNVKIVOSentro(TComponent* AOwner);
    ~TNVKIVOSentro() override;

    std::string Version() const { return SentroVersion; }
};

// Opens the inspector StartupDelay milliseconds after the host form was read, when ShowOnStartup.
class TNVKIVOAppInspectorVCL : public TComponent {
    KIVO_CLASS(TNVKIVOAppInspectorVCL, TComponent)
public:
    explicit TNVKIVOAppInspectorVCL(TComponent* AOwner);
    ~TNVKIVOAppInspectorVCL() override;

    void Loaded() override;
    // Opens the inspector with this component's size and reopening settings; any time.
    void ShowSentro();

    int StartupDelay() const { return FStartupDelay; }
    void SetStartupDelay(int AValue) { FStartupDelay = AValue; }
    int FormWidth() const { return FFormWidth; }
    void SetFormWidth(int AValue) { FFormWidth = AValue; }
    int FormHeight() const { return FFormHeight; }
    void SetFormHeight(int AValue) { FFormHeight = AValue; }
    bool ShowOnStartup() const { return FShowOnStartup; }
    void SetShowOnStartup(bool AValue) { FShowOnStartup = AValue; }
    bool ReOpenInspectors() const { return FReOpenInspectors; }
    void SetReOpenInspectors(bool AValue) { FReOpenInspectors = AValue; }

    // The start timer, created by Loaded outside design mode (owned by the component).
    TTimer* StartTimer() const { return FStartTimer; }
    TNVKIVOSentroOptions* SentroOptions() const { return FSentroOptions.get(); }

private:
    void StartTimerTick(TObject* Sender);

    TTimer* FStartTimer = nullptr;
    int FStartupDelay = 1500;
    int FFormWidth = 480;
    int FFormHeight = 480;
    bool FShowOnStartup = true;
    bool FReOpenInspectors = true;
    // Deleted in the unit, so a host built with the inspector compiled out never needs the type.
    struct TOptionsDeleter {
        void operator()(TNVKIVOSentroOptions* AOptions) const;
    };
    std::unique_ptr<TNVKIVOSentroOptions, TOptionsDeleter> FSentroOptions;
};

// Registers both classes for form texts.
extern const TUnitInit VCL_NV_KIVO_DT_Sentro_Unit;
