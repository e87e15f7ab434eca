// The hosts the tool tests inspect: the sample's main form with its nested frames and a data
// module, read from their form texts, and a form carrying controls of the UI pack.
#pragma once

#include "vcl/DataModule.h"
#include "vcl/Forms.h"

class TSampleMainForm : public TForm {
    KIVO_CLASS(TSampleMainForm, TForm)
public:
    explicit TSampleMainForm(TComponent* AOwner);
    void FormCreate(TObject* Sender);
    void Nothing(TObject*) {}
};

class TSampleFramed : public TFrame {
    KIVO_CLASS(TSampleFramed, TFrame)
public:
    explicit TSampleFramed(TComponent* AOwner);
};

class TSampleSubFramed : public TFrame {
    KIVO_CLASS(TSampleSubFramed, TFrame)
public:
    explicit TSampleSubFramed(TComponent* AOwner);
};

class TdmToolsHost : public TDataModule {
    KIVO_CLASS(TdmToolsHost, TDataModule)
public:
    explicit TdmToolsHost(TComponent* AOwner);
};

// Tree view, grid and page control of the pack.
class TfrmFncHost : public TForm {
    KIVO_CLASS(TfrmFncHost, TForm)
public:
    explicit TfrmFncHost(TComponent* AOwner);
};

// A component with a read-only property and a setter that refuses values out of its range.
class TToolsProbe : public TComponent {
    KIVO_CLASS(TToolsProbe, TComponent)
public:
    using TComponent::TComponent;
    std::string Version() const { return "1.0"; }
    int Limit() const { return FLimit; }
    void SetLimit(int AValue);

private:
    int FLimit = 5;
};

// Registers the classes and their form texts (once); ARegisterFormTexts registers the sample's
// texts embedded in the executable.
void RegisterToolHosts(void (*ARegisterFormTexts)());
