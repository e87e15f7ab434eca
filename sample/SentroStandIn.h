// The entry API's embedding components, in the small form the sample needs while the inspector's
// own entry unit is not in the tree: the button and the start-up component of the main form, and a
// window that holds the inspection model with its session (and so writes the session archive).
#pragma once

#include <memory>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TTimer;
class TNVSRepository;

class TNVKIVOSentroOptions : public TObject {
    KIVO_CLASS(TNVKIVOSentroOptions, TObject)
public:
    explicit TNVKIVOSentroOptions(bool AReOpenInspectors) : FReOpenInspectors(AReOpenInspectors) {}
    int FormWidth() const { return FFormWidth; }
    void SetFormWidth(int AValue) { FFormWidth = AValue; }
    int FormHeight() const { return FFormHeight; }
    void SetFormHeight(int AValue) { FFormHeight = AValue; }
    bool ReOpenInspectors() const { return FReOpenInspectors; }
    void SetReOpenInspectors(bool AValue) { FReOpenInspectors = AValue; }

private:
    int FFormWidth = 480;
    int FFormHeight = 480;
    bool FReOpenInspectors;
};

class TNVKIVOSentroForm : public TForm {
    KIVO_CLASS(TNVKIVOSentroForm, TForm)
public:
    TNVKIVOSentroForm(TComponent* AOwner, const TNVKIVOSentroOptions* ASentroOptions);
    ~TNVKIVOSentroForm() override;
    TNVSRepository* Repository() const { return FRepository.get(); }

private:
    std::unique_ptr<TNVSRepository> FRepository;
};

class TNVKIVOSentroAPI {
public:
    // Shows the existing inspector window, or builds one with these options (nil: 480 by 480).
    static void ShowSentro(const TNVKIVOSentroOptions* ASentroOptions = nullptr);
};

class TNVKIVOSentro : public TButton {
    KIVO_CLASS(TNVKIVOSentro, TButton)
public:
    explicit TNVKIVOSentro(TComponent* AOwner);
    std::string Version() const { return "2.1.0.0"; }

private:
    void SentroClick(TObject* Sender);
};

class TNVKIVOAppInspectorVCL : public TComponent {
    KIVO_CLASS(TNVKIVOAppInspectorVCL, TComponent)
public:
    explicit TNVKIVOAppInspectorVCL(TComponent* AOwner);
    ~TNVKIVOAppInspectorVCL() override;
    void Loaded() override;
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

private:
    void StartTimerTick(TObject* Sender);
    TTimer* FStartTimer = nullptr;
    int FStartupDelay = 1500;
    int FFormWidth = 480;
    int FFormHeight = 480;
    bool FShowOnStartup = true;
    bool FReOpenInspectors = true;
    std::unique_ptr<TNVKIVOSentroOptions> FSentroOptions;
};
