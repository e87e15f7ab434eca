/*
 * Collects the global logger's lines by attaching itself as the receiver and forcing a delivery
 * before each read, so tests need not wait for the timer. The logger has one receiver at a time,
 * so two captures must not overlap: the newer replaces the older, and the end of either detaches
 * the receiver.
 */
#include "ModelTestSupport.h"

#include <algorithm>

#include "model/VCL.NV.Logger.h"

namespace {
TNVLogger& TheLogger() { return *dynamic_cast<TNVLogger*>(Logger.get()); }
}  // namespace

TLogCapture::TLogCapture() {
    TLogMessageEvent receiver;
    receiver.Bind([this](TNVLogList AList) {
        for (auto& msg : AList) FLines.push_back(msg->Msg);
    });
    Logger->SetLogReceiver(receiver);
    // Draws in the lines still waiting from earlier, so they can be dropped.
    TheLogger().DeliverNow();
    FLines.clear();
}

// The receiver holds this object's pointer and must not outlive it.
TLogCapture::~TLogCapture() { Logger->SetLogReceiver(TLogMessageEvent()); }

const std::vector<std::string>& TLogCapture::Lines() {
    TheLogger().DeliverNow();
    return FLines;
}

int TLogCapture::Count(const std::string& ALine) {
    const auto& lines = Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), ALine));
}

std::vector<std::string> TLogCapture::StartingWith(const std::string& APrefix) {
    std::vector<std::string> result;
    for (const std::string& line : Lines())
        if (line.starts_with(APrefix)) result.push_back(line);
    return result;
}

// A returned index can serve as AFrom of the next search, which checks the order of lines.
int TLogCapture::IndexOf(const std::string& ALine, int AFrom) {
    const auto& lines = Lines();
    for (int i = AFrom; i < static_cast<int>(lines.size()); ++i)
        if (lines[i] == ALine) return i;
    return -1;
}

void TLogCapture::Clear() {
    // Without this, lines still queued would turn up after the clear.
    TheLogger().DeliverNow();
    FLines.clear();
}
