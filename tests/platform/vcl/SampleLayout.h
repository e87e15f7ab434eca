// The demonstration main form of the sample application, built by code and from form texts, and
// the bounds its aligned controls must get.
#pragma once

#include "rtl/UnitInit.h"
#include "vcl/Forms.h"

// Builds the main form, its pages, panels, labels, memos and the nested frames in code.
TForm* BuildSampleFormInCode(TComponent* AOwner);
// Checks the bounds of the aligned controls of a sample main form, however it was built.
void CheckSampleLayout(TForm* AForm);

// The same form read from its form text (TSampleMainForm, with the frames TSampleFramed and
// TSampleSubFramed); the classes and texts are registered on first use.
class TSampleMainForm : public TForm {
    KIVO_CLASS(TSampleMainForm, TForm)
public:
    explicit TSampleMainForm(TComponent* AOwner);
    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void btnSentroClick(TObject* Sender);
    void btnAddMemoClick(TObject* Sender);
    void btnDeleteMemoClick(TObject* Sender);
    void Action1Execute(TObject* Sender);
    void FramedTestVCL1Button1Click(TObject* Sender);
    int Activations = 0;
    int EditChanges = 0;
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

// Registers the sample classes and the form texts embedded in this executable.
extern const TUnitInit SampleLayout_Unit;
