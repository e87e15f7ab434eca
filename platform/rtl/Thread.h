// Threads with a stop flag, the classic way: a subclass overrides Execute and polls Terminated.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "rtl/System.h"

class TThread : public TObject {
    KIVO_CLASS(TThread, TObject)
public:
    // Created suspended, the thread runs only after Start.
    explicit TThread(bool ACreateSuspended);
    // Asks the thread to stop and waits for it. A subclass whose Execute reads its own fields calls
    // TerminateAndWait in its destructor, so those fields outlive the thread.
    ~TThread() override;

    void Start();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    bool Started() const { return FThread.joinable(); }
    void WaitFor();
    void TerminateAndWait();
    // Names the calling thread as debuggers and `ps -L` show it (at most 15 characters are kept).
    static void NameThreadForDebugging(const std::string& AName);

protected:
    virtual void Execute() = 0;

private:
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    bool FSuspended;
};

// Gives up the processor for AMilliseconds; 0 or less only yields the rest of the time slice.
void Sleep(int AMilliseconds);
