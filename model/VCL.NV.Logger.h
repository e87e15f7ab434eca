// Unit VCL.NV.Logger: the inspector's own diagnostic log. Any thread logs one line with
// Logger->Debug(...); once a second, on the user-interface thread, everything that arrived since the
// last hand-over goes, oldest first, to the single receiver (the debug-log page).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "rtl/ThreadedQueue.h"
#include "rtl/TypInfo.h"
#include "rtl/UnitInit.h"

class TTimer;

// Scoped, so that Debug and Error do not collide with the logger's operations and other units' names.
enum class TNVLogLevel : int { Trace, Debug, Info, Warn, Error };
const TTypeInfo* TypeInfoOf(TNVLogLevel*);

// One message: the caller's text, its level and the moment it was created.
class TNVLogMsg : public TObject {
    KIVO_CLASS(TNVLogMsg, TObject)
public:
    // Reads the clock on the caller's thread.
    TNVLogMsg(TNVLogLevel ALogLevel, const std::string& AMsg);
    TNVLogMsg(TNVLogLevel ALogLevel, std::string&& AMsg);

    TDateTime DTS() const { return FDTS; }
    // "yy-mm-dd hh:nn:ss.zzz" with AIncludeYMD, else "hh:nn:ss.zzz"; ':' is the locale's time separator.
    std::string PrintDTS(bool AIncludeYMD) const;

    TNVLogLevel LogLevel;
    std::string Msg;

private:
    TDateTime FDTS;
};

// A batch of messages; whoever holds it owns every message in it.
using TNVLogList = std::vector<std::unique_ptr<TNVLogMsg>>;

// The receiver of a batch; it owns the batch it is given.
KIVO_EVENT_TYPE(TLogMessageEvent, TNVLogList);

// The logging interface; held by std::shared_ptr, the last reference frees the logger.
class ILogger {
public:
    static constexpr const char* IID = "{C7C7A512-2BB6-43E9-95C3-6CB46AE176FE}";
    virtual ~ILogger() = default;

    // Queues a message of level Debug; never raises and never waits longer than the push time-out.
    virtual void Debug(const std::string& AMsg) = 0;
    // The same for a message built for the call: a logger may keep the text without copying it.
    virtual void Debug(std::string&& AMsg) { Debug(static_cast<const std::string&>(AMsg)); }
    // The same message as Debug(AMsg): the exception does not change it.
    virtual void Debug(const std::string& AMsg, const Exception& AException) = 0;
    // Takes every message out of the entry queue, oldest first. User-interface thread only.
    virtual TNVLogList LogQueue() = 0;
    // Replaces the receiver; an empty event detaches it. User-interface thread only.
    virtual void SetLogReceiver(const TLogMessageEvent& AReceiver) = 0;
};

class TNVLogger : public TInterfacedObject, public ILogger {
    KIVO_CLASS(TNVLogger, TInterfacedObject)
public:
    static constexpr int InitialQueueDepth = 250;
    static constexpr int QueueGrowth = 50;
    static constexpr int GrowthMargin = 15;  // grow when more than depth minus this are waiting
    static constexpr uint32_t PushTimeoutMs = 200;
    static constexpr uint32_t PopTimeoutMs = 400;
    static constexpr int DeliveryIntervalMs = 1000;

    // Creates the delivery timer, so it must run on the user-interface thread.
    TNVLogger();
    ~TNVLogger() override;

    void Debug(const std::string& AMsg) override;
    void Debug(std::string&& AMsg) override;
    void Debug(const std::string& AMsg, const Exception& AException) override;
    TNVLogList LogQueue() override;
    void SetLogReceiver(const TLogMessageEvent& AReceiver) override;

    // The delivery step that the timer runs every second; tests call it to skip the wait.
    void DeliverNow();

    int LogQueueDepth() const;
    int LogQueueCapacity() const { return FLogQueue->Capacity(); }
    int EntryQueueCount() const { return static_cast<int>(FEntryQueue.size()); }
    uint64_t TotalPushed() const { return FLogQueue->TotalItemsPushed(); }
    TTimer* LogTimer() const { return FLogTimer.get(); }

private:
    // AMake builds the message inside the logger's own error handling.
    template <class TMake>
    void Log(TMake AMake);
    void CheckQueueDepth();
    int32_t WaitingCount() const;
    void LogTimerTimer(TObject* ASender);

    std::atomic<int> FLogQueueDepth;  // written only under FLock
    std::unique_ptr<TThreadedQueue<std::unique_ptr<TNVLogMsg>>> FLogQueue;
    std::unique_ptr<TTimer> FLogTimer;
    std::deque<std::unique_ptr<TNVLogMsg>> FEntryQueue;  // user-interface thread only
    TLogMessageEvent FLogReceiver;
    mutable std::mutex FLock;  // serialises the depth check and growth
};

// The process-wide logger; set by the unit's initialization, released by its finalization.
extern std::shared_ptr<ILogger> Logger;

// This unit's initialization (creates Logger) and finalization (releases it); a program lists it
// first among its units. Needs the application object (the delivery timer is a message-loop timer).
extern const TUnitInit VCL_NV_Logger_Unit;
