// The sample's main form "KIVO VCL Sample": demonstration pages for the inspector, the switches that
// make the program leak objects or stall at shutdown, and the two components that open Sentro.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtl/Thread.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"


// Sleeps its stall time over and over until it is asked to stop, so stopping it takes up to one sleep.
class TStallThread : public TThread {
    KIVO_CLASS(TStallThread, TThread)
public:
    explicit TStallThread(int AStallTime);
    ~TStallThread() override { TerminateAndWait(); }
    int StallTime() const { return FStallTime; }

protected:
    void Execute() override;

private:
    int FStallTime;
};

// Objects that the "Leak Objects" switch makes and never frees, for the report at exit.
class TLeakChild : public TObject {
    KIVO_CLASS(TLeakChild, TObject)
public:
    TLeakChild();
    std::unordered_map<std::string, std::string> FLeakDict;
};

class TLeakParent : public TObject {
    KIVO_CLASS(TLeakParent, TObject)
public:
    TLeakParent();
    std::unique_ptr<TLeakChild> FLeakChild;
    std::vector<std::unique_ptr<TLeakChild>> FLeakList;
};

class TfrmKIVOVCL : public TForm {
    KIVO_CLASS(TfrmKIVOVCL, TForm)
public:
    explicit TfrmKIVOVCL(TComponent* AOwner);
    ~TfrmKIVOVCL() override;

    // Handlers bound by the form text.
    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void btnSentroClick(TObject* Sender);
    void btnAddMemoClick(TObject* Sender);
    void btnDeleteMemoClick(TObject* Sender);
    void cbLeakObjectsClick(TObject* Sender);
    void cbStallShutdownClick(TObject* Sender);
    void Action1Execute(TObject* Sender);
    void FramedTestVCL1Button1Click(TObject* Sender);

    TMemo* RuntimeMemo() const { return FRuntimeMemo.Get(); }
    TStallThread* StallThread() const { return FStallThread.get(); }
    TLeakParent* LeakRoot() const { return FLeakRoot; }

private:
    template <class T>
    T* Part(const char* AName) const;

    TWeakRef<TMemo> FRuntimeMemo;  // the newest memo made by "Add Memo"; the form owns it
    std::unique_ptr<TStallThread> FStallThread;
    // Threads of earlier ticks of "Stall Shutdown": asked to stop when replaced, waited for at the end.
    std::vector<std::unique_ptr<TStallThread>> FRetiredStallThreads;
    TLeakParent* FLeakRoot = nullptr;  // never freed, on purpose: the leak the report at exit lists
};

extern TfrmKIVOVCL* frmKIVOVCL;
