/*
 * Runs a subclass's Execute on a std::thread and ends it cooperatively: Terminate raises a flag
 * that Execute has to poll, and the join then lasts until Execute returns.
 */
#include "rtl/Thread.h"

#include <pthread.h>

#include <chrono>

#include "rtl/TypInfo.h"

KIVO_IMPLEMENT_CLASS(TThread, "System.Classes")

TThread::TThread(bool ACreateSuspended) : FSuspended(ACreateSuspended) {
    if (!FSuspended) Start();
}

TThread::~TThread() { TerminateAndWait(); }

void TThread::Start() {
    if (FThread.joinable()) return;
    FSuspended = false;
    FThread = std::thread([this] { Execute(); });
}

void TThread::WaitFor() {
    // The id check lets Execute reach this on its own thread without joining itself, which
    // std::thread answers with an exception.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TThread::TerminateAndWait() {
    Terminate();
    WaitFor();
}

void TThread::NameThreadForDebugging(const std::string& AName) {
    pthread_setname_np(pthread_self(), AName.substr(0, 15).c_str());
}

void Sleep(int AMilliseconds) {
    if (AMilliseconds <= 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds));
}
