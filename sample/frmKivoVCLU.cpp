/*
 * Runs the main form's demonstrations: memos made at run time, deliberate leaks, a stalled
 * shutdown and a listing of a frame's components. Handlers find their controls by name through
 * Part, so those names must match the form text. The stall switch passes its time both to the data
 * module, which sleeps when destroyed, and to a background thread that FormDestroy waits for. The
 * footer memo serves as the log of the switches.
 */
#include "frmKivoVCLU.h"

#include "dmKivoVCLU.h"
#include "rtl/Streaming.h"
#include "rtl/SysUtils.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Mask.h"
#include "vcl/StdCtrls.h"

TfrmKIVOVCL* frmKIVOVCL = nullptr;

KIVO_BEGIN_CLASS(TfrmKIVOVCL, "frmKivoVCLU")
    c.Method("FormCreate", &TfrmKIVOVCL::FormCreate);
    c.Method("FormActivate", &TfrmKIVOVCL::FormActivate);
    c.Method("FormDestroy", &TfrmKIVOVCL::FormDestroy);
    c.Method("Edit1Change", &TfrmKIVOVCL::Edit1Change);
    c.Method("btnSentroClick", &TfrmKIVOVCL::btnSentroClick);
    c.Method("btnAddMemoClick", &TfrmKIVOVCL::btnAddMemoClick);
    c.Method("btnDeleteMemoClick", &TfrmKIVOVCL::btnDeleteMemoClick);
    c.Method("cbLeakObjectsClick", &TfrmKIVOVCL::cbLeakObjectsClick);
    c.Method("cbStallShutdownClick", &TfrmKIVOVCL::cbStallShutdownClick);
    c.Method("Action1Execute", &TfrmKIVOVCL::Action1Execute);
    c.Method("FramedTestVCL1Button1Click", &TfrmKIVOVCL::FramedTestVCL1Button1Click);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TStallThread, "frmKivoVCLU")
KIVO_IMPLEMENT_CLASS(TLeakChild, "frmKivoVCLU")
KIVO_IMPLEMENT_CLASS(TLeakParent, "frmKivoVCLU")

// [SECTION] Stall thread and leak objects

TStallThread::TStallThread(int AStallTime) : TThread(true), FStallTime(AStallTime) {}

// The stop flag is read only between sleeps: with a stall time of 3000, a stop asked for 1000 ms
// into a sleep is noticed 2000 ms later.
void TStallThread::Execute() {
    NameThreadForDebugging(ClassName());
    while (!Terminated()) Sleep(FStallTime);
}

TLeakChild::TLeakChild() {
    FLeakDict.reserve(5001);
    // Both ends count, so keys run from Key0 to Key5000; that is 5001 entries, the number
    // reserved.
    for (int i = 0; i <= 5000; ++i) FLeakDict.emplace("Key" + std::to_string(i), "Val" + std::to_string(i));
}

TLeakParent::TLeakParent() : FLeakChild(std::make_unique<TLeakChild>()) {
    FLeakList.reserve(1001);
    // With FLeakChild, one parent holds 1002 children of 5001 entries each, about five million
    // string pairs. The smart pointers would free them all with the parent, so the leak rests on
    // nobody deleting the parent.
    for (int i = 0; i < 1001; ++i) FLeakList.push_back(std::make_unique<TLeakChild>());
}

// [SECTION] The form

TfrmKIVOVCL::TfrmKIVOVCL(TComponent* AOwner) : TForm(AOwner) {
    if (!frmKIVOVCL) frmKIVOVCL = this;
    InitInheritedComponent(this, TForm::ClassInfo());
}

TfrmKIVOVCL::~TfrmKIVOVCL() {
    if (frmKIVOVCL == this) frmKIVOVCL = nullptr;
}

// The template is defined here and not in the header, so its uses must stay in this source file.
// Null from a failed lookup or a wrong type becomes an exception.
template <class T>
T* TfrmKIVOVCL::Part(const char* AName) const {
    auto* c = dynamic_cast<T*>(FindComponent(AName));
    if (!c) throw EComponentError(Format("frmKIVOVCL: %s is missing from the form text", AName));
    return c;
}

void TfrmKIVOVCL::FormCreate(TObject*) {
    Part<TPageControl>("pcWorkSpace")->SetActivePage(Part<TTabSheet>("tsLabel"));
    // Nothing has been added yet; btnAddMemoClick enables the button and btnDeleteMemoClick
    // disables it again.
    Part<TSpeedButton>("btnDeleteMemo")->SetEnabled(false);
}

void TfrmKIVOVCL::FormActivate(TObject*) {
    // This runs at each activation, so a caption or enabled state set elsewhere lasts only until
    // the next one.
    auto* button = Part<TButton>("btnSentro");
    button->SetCaption("Disabled in Release");
    button->SetEnabled(false);
}

void TfrmKIVOVCL::FormDestroy(TObject*) {
    // Destroying a thread object stops it and waits for it, so closing the form can take up to one
    // full sleep. The retired threads were told to stop when they were replaced and have at most
    // the rest of a sleep left.
    FStallThread.reset();
    FRetiredStallThreads.clear();
    OutputDebugString("VCL form destroyed");
}

void TfrmKIVOVCL::Edit1Change(TObject*) {}

void TfrmKIVOVCL::btnSentroClick(TObject*) {}

void TfrmKIVOVCL::btnAddMemoClick(TObject*) {
    // The form owns the memo and the tab sheet shows it. Adding again without deleting leaves the
    // earlier memo in place, but FRuntimeMemo then follows only the new one.
    auto* memo = new TMemo(this);
    memo->SetParent(Part<TTabSheet>("tsRunTimeComp"));
    memo->SetAlign(alClient);
    for (const std::string& line : *Part<TMemo>("memoRTCompFooter")->Lines()) memo->Lines()->Add("Copy of : " + line);
    FRuntimeMemo = memo;
    Part<TSpeedButton>("btnDeleteMemo")->SetEnabled(true);
}

void TfrmKIVOVCL::btnDeleteMemoClick(TObject*) {
    // Deleting null does nothing, so a call without a current memo has no effect.
    delete FRuntimeMemo.Get();
    FRuntimeMemo = nullptr;
    Part<TSpeedButton>("btnDeleteMemo")->SetEnabled(false);
}

void TfrmKIVOVCL::cbLeakObjectsClick(TObject*) {
    // Only ticking the box acts; clearing it frees nothing, and ticking it again leaks a further
    // tree.
    if (!Part<TCheckBox>("cbLeakObjects")->Checked()) return;
    Part<TMemo>("memoRTCompFooter")->Lines()->Add("leaking objects");
    FLeakRoot = new TLeakParent();  // the previous one, if any, is dropped: both stay in the report
}

void TfrmKIVOVCL::cbStallShutdownClick(TObject*) {
    if (!Part<TCheckBox>("cbStallShutdown")->Checked()) return;
    Part<TMemo>("memoRTCompFooter")->Lines()->Add("Shutdown Stalled");
    const std::string text = Part<TMaskEdit>("edtShutdownStall")->Text();
    // StrToInt raises an error on text that is not a number. Both conversions come before the
    // running thread is touched, so bad input leaves that thread as it was.
    if (dmKIVO) dmKIVO->StallShutdown(StrToInt(text));
    auto thread = std::make_unique<TStallThread>(StrToInt(text));
    if (FStallThread) {
        // The old thread is only signalled and set aside. Destroying it here would wait for its
        // sleep to end and freeze the form meanwhile.
        FStallThread->Terminate();
        FRetiredStallThreads.push_back(std::move(FStallThread));
    }
    FStallThread = std::move(thread);
    // The thread was created suspended, so it begins only once the form holds it.
    FStallThread->Start();
}

void TfrmKIVOVCL::Action1Execute(TObject*) { Part<TMemo>("memoRTCompFooter")->Lines()->Add("Shutdown Stalled"); }

void TfrmKIVOVCL::FramedTestVCL1Button1Click(TObject*) {
    TComponent* framed = Part<TComponent>("FramedVCL1");
    TStrings* lines = Part<TMemo>("memoFramedMessage")->Lines();
    lines->Add("count = " + IntToStr(framed->ComponentCount()));
    // The frame's own hash is printed so that it can be matched with the parent and owner hashes
    // below.
    lines->Add("hash " + IntToStr(framed->GetHashCode()));
    for (TComponent* c : framed->ComponentList()) {
        // Each component gets one line, with its parent if it has one, otherwise its owner.
        // Non-visual components usually have no parent and so show the owner.
        TComponent* parent = c->HasParent() ? c->GetParentComponent() : nullptr;
        if (parent)
            lines->Add(c->ClassName() + " parent = " + IntToStr(parent->GetHashCode()));
        else if (c->Owner())
            lines->Add(c->ClassName() + " owner = " + IntToStr(c->Owner()->GetHashCode()));
        else
            lines->Add(c->ClassName() + " parent = none , owner = none ");
    }
}
