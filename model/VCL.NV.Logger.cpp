#include "model/VCL.NV.Logger.h"

#include "rtl/DateUtils.h"
#include "vcl/Timer.h"

const TTypeInfo* TypeInfoOf(TNVLogLevel*) {
    static const TTypeInfo* info = MakeEnumTypeInfo("TNVLogLevel", "Trace, Debug, Info, Warn, Error");
    return info;
}

KIVO_BEGIN_CLASS(TNVLogMsg, "VCL.NV.Logger")
    KIVO_PROP_RO(DTS);
    KIVO_PROP_FIELD(LogLevel);
    KIVO_PROP_FIELD(Msg);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TNVLogger, "VCL.NV.Logger")

std::shared_ptr<ILogger> Logger;

// -- TNVLogMsg ---------------------------------------------------------------------------------

TNVLogMsg::TNVLogMsg(TNVLogLevel ALogLevel, const std::string& AMsg)
    : LogLevel(ALogLevel), Msg(AMsg), FDTS(Now()) {}

TNVLogMsg::TNVLogMsg(TNVLogLevel ALogLevel, std::string&& AMsg)
    : LogLevel(ALogLevel), Msg(std::move(AMsg)), FDTS(Now()) {}

std::string TNVLogMsg::PrintDTS(bool AIncludeYMD) const {
    return FormatDateTime(AIncludeYMD ? "yy-mm-dd hh:nn:ss.zzz" : "hh:nn:ss.zzz", FDTS);
}

// -- TNVLogger ---------------------------------------------------------------------------------

TNVLogger::TNVLogger()
    : FLogQueueDepth(InitialQueueDepth),
      FLogQueue(std::make_unique<TThreadedQueue<std::unique_ptr<TNVLogMsg>>>(InitialQueueDepth, PushTimeoutMs,
                                                                             PopTimeoutMs)),
      FLogTimer(new TTimer(nullptr)) {
    FLogTimer->SetEnabled(false);
    FLogTimer->SetInterval(DeliveryIntervalMs);
    FLogTimer->OnTimer.Bind(this, &TNVLogger::LogTimerTimer, "LogTimerTimer");
    FLogTimer->SetEnabled(true);
}

TNVLogger::~TNVLogger() {
    FLogTimer.reset();
    FLogQueue.reset();  // messages never delivered are freed with it
    FEntryQueue.clear();
}

template <class TMake>
void TNVLogger::Log(TMake AMake) {
    try {
        // A message that finds no room within the push time-out is dropped (and freed) unseen.
        if (FLogQueue->PushItem(AMake()) == wrSignaled) CheckQueueDepth();
    } catch (...) {
        // Logging never fails its caller; out of memory here only loses the line.
    }
}

void TNVLogger::Debug(const std::string& AMsg) {
    Log([&] { return std::make_unique<TNVLogMsg>(TNVLogLevel::Debug, AMsg); });
}

void TNVLogger::Debug(std::string&& AMsg) {
    Log([&] { return std::make_unique<TNVLogMsg>(TNVLogLevel::Debug, std::move(AMsg)); });
}

void TNVLogger::Debug(const std::string& AMsg, const Exception&) { Debug(AMsg); }

int32_t TNVLogger::WaitingCount() const {
    return static_cast<int32_t>(FLogQueue->TotalItemsPushed() - FLogQueue->TotalItemsPopped());
}

// Decided under the logger's lock, so that two threads crossing the threshold together grow the ring
// once. The unlocked look first keeps the lock off the path of almost every call.
void TNVLogger::CheckQueueDepth() {
    if (WaitingCount() <= FLogQueueDepth.load(std::memory_order_acquire) - GrowthMargin) return;
    std::lock_guard lock(FLock);
    const int depth = FLogQueueDepth.load(std::memory_order_relaxed);
    if (WaitingCount() > depth - GrowthMargin) {
        FLogQueue->Grow(QueueGrowth);
        FLogQueueDepth.store(depth + QueueGrowth, std::memory_order_release);
    }
}

int TNVLogger::LogQueueDepth() const { return FLogQueueDepth.load(std::memory_order_acquire); }

TNVLogList TNVLogger::LogQueue() {
    TNVLogList list;
    list.reserve(FEntryQueue.size());
    while (!FEntryQueue.empty()) {
        list.push_back(std::move(FEntryQueue.front()));
        FEntryQueue.pop_front();
    }
    return list;
}

void TNVLogger::SetLogReceiver(const TLogMessageEvent& AReceiver) { FLogReceiver = AReceiver; }

void TNVLogger::DeliverNow() {
    // Only this thread pops, so a message counted as pushed and not popped is there to take.
    while (FLogQueue->TotalItemsPushed() > FLogQueue->TotalItemsPopped()) {
        std::unique_ptr<TNVLogMsg> msg;
        if (FLogQueue->PopItem(msg) != wrSignaled) break;
        FEntryQueue.push_back(std::move(msg));
    }
    if (!FLogReceiver || FEntryQueue.empty()) return;
    // A copy: the receiver may replace or detach itself while it runs.
    const TLogMessageEvent receiver = FLogReceiver;
    receiver(LogQueue());
}

void TNVLogger::LogTimerTimer(TObject*) { DeliverNow(); }

// -- Unit initialization -----------------------------------------------------------------------

namespace {
void InitializeLoggerUnit() { Logger = std::make_shared<TNVLogger>(); }
void FinalizeLoggerUnit() { Logger.reset(); }
}  // namespace

const TUnitInit VCL_NV_Logger_Unit{"VCL.NV.Logger", InitializeLoggerUnit, FinalizeLoggerUnit};
