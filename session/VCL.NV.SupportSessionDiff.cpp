/*
 * Parses the screen-difference document of one step and keeps one result per screen name for later
 * lookup. JsonLoad has to run before ScreenDiffInfo can find a screen; it adds to what is already
 * there, so a second load into the same object fails when a screen name repeats. The pointers that
 * ScreenDiffInfo hands out stay owned by the map and live no longer than the analysis.
 */
#include "session/VCL.NV.SupportSessionDiff.h"

#include "fnc/TMSFNCJSONReader.h"
#include "fnc/TMSFNCPersistence.h"

KIVO_IMPLEMENT_CLASS(TNVSScreenDiffInfo, "VCL.NV.SupportSessionDiff")
KIVO_IMPLEMENT_CLASS(TNVStepDiffAnalysis, "VCL.NV.SupportSessionDiff")

namespace {

// Reads a key; when it is the expected one, its value is read by AReadValue. Otherwise the value
// stays unread, so the next read fails with the reader's error.
template <class F>
void KeyThen(TTMSFNCJSONReader& AReader, const char* AKey, F AReadValue) {
    if (AReader.ReadName() == AKey) AReadValue();
}

TRectF ReadRect(TTMSFNCJSONReader& R) {
    int x = 0, y = 0, w = 0, h = 0;
    R.ReadBeginObject();
    KeyThen(R, "x", [&] { x = R.ReadInteger(); });
    KeyThen(R, "y", [&] { y = R.ReadInteger(); });
    KeyThen(R, "w", [&] { w = R.ReadInteger(); });
    KeyThen(R, "h", [&] { h = R.ReadInteger(); });
    R.ReadEndObject();
    // The document stores a size, the rectangle stores edges: x 10 with w 5 becomes Left 10, Right
    // 15. The sum is taken in double, so large values cannot overflow an int.
    return RectF(x, y, double(x) + w, double(y) + h);
}

}  // namespace

void TNVStepDiffAnalysis::JsonLoad(TStream* AJsonStream) {
    TTMSFNCJSONReader R(AJsonStream);
    R.ReadBeginArray();
    while (R.HasNext()) {
        auto info = std::make_unique<TNVSScreenDiffInfo>();
        R.ReadBeginObject();
        KeyThen(R, "ScreenName", [&] { info->ScreenName = R.ReadString(); });
        KeyThen(R, "Score", [&] { info->Score = R.ReadDouble(); });
        // Peeking first lets an object end right after "Score"; Diffs then stays null, which
        // callers can tell from an empty list.
        if (R.Peek() == TTMSFNCJSONToken::Name && R.ReadName() == "Diffs") {
            info->Diffs = std::make_unique<std::vector<TRectF>>();
            if (R.Peek() == TTMSFNCJSONToken::BeginArray) {
                R.ReadBeginArray();
                while (R.Peek() != TTMSFNCJSONToken::EndArray) info->Diffs->push_back(ReadRect(R));
                R.ReadEndArray();
            }
        }
        R.ReadEndObject();
        // Checked once the object is read completely; screens added before the duplicate stay in
        // the map when this throws.
        if (FScreenList.count(info->ScreenName)) throw EListError("Duplicates not allowed");
        std::string name = info->ScreenName;
        FScreenList.emplace(std::move(name), std::move(info));
    }
}

bool TNVStepDiffAnalysis::ScreenDiffInfo(const std::string& AScreenName, TNVSScreenDiffInfo*& AScreenDiffInfo) const {
    auto it = FScreenList.find(AScreenName);
    AScreenDiffInfo = it == FScreenList.end() ? nullptr : it->second.get();
    return AScreenDiffInfo != nullptr;
}

std::string TNVStepDiffAnalysis::JSON() { return TTMSFNCPersistence::SaveSettingsToString(this); }

void TNVStepDiffAnalysis::SaveToJSONStream(TStream* AStream) { TTMSFNCPersistence::SaveSettingsToStream(this, AStream); }

void TNVStepDiffAnalysis::SaveToJSONFile(const std::string& AFileName) { TTMSFNCPersistence::SaveSettingsToFile(this, AFileName); }
