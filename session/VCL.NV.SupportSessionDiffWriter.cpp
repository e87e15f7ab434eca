/*
 * Turns the before/after pairs of an inspector step into a JSON document and appends it to the
 * session's zip archive. WriteStepScreenDiffAnalysis drives the rest: it checks that the archive
 * is writable and has no analysis for the step yet, lets ComputeStepScreenDiffs fetch and compare
 * the images, serialises the result and adds the entry. The archive file is shared with the
 * session's store, so the store's hold on it is released before the file is opened here.
 */
#include "session/VCL.NV.SupportSessionDiffWriter.h"

#include <charconv>
#include <memory>
#include <set>

#include "fnc/TMSFNCPersistence.h"
#include "model/VCL.NV.Logger.h"
#include "rtl/Zip.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "vcl/Graphics.h"

namespace {

void Log(const std::string& AText) {
    if (Logger) Logger->Debug(AText);
}

// The shortest text that reads back as the same double: an identical pair gives exactly "1", and a
// nearly identical one never rounds up to it.
void AppendNumber(std::string& AOut, double AValue) {
    // The shortest form of a double needs at most 24 characters, so 32 bytes suffice; on an error
    // nothing is appended.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, AValue);
    AOut.append(buffer, ec == std::errc() ? end : buffer);
}

// The stored image decoded; nullptr when the pair names none, the archive lacks it or it is not an
// image.
std::unique_ptr<TBitmap> DecodeStored(TNVSSession& ASession, const TGUID& AGuid) {
    if (AGuid.IsEmpty()) return nullptr;
    const TTMSFNCBitmap* stored = ASession.BitmapByGuid(AGuid);
    if (!stored || stored->IsEmpty()) return nullptr;
    // Only EInvalidGraphic turns into a missing image; other exceptions pass to the caller.
    try {
        TBytesStream data(stored->Data());
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromStream(&data);
        return bitmap;
    } catch (const EInvalidGraphic&) {
        Log("ScreenDiff::Compute: image " + AGuid.ToString() + " is not readable");
        return nullptr;
    }
}

// The caller's bitmap when it has one, else the decoded stored image (kept alive by AHold).
TNVSDiffImage ImageFor(TNVSSession& ASession, const TGUID& AGuid, const TNVSScreenImages& AImages,
                       std::unique_ptr<TBitmap>& AHold) {
    auto given = AImages.find(AGuid);
    // A GUID listed with a null bitmap counts as not given, and the stored image is tried instead.
    if (given != AImages.end() && given->second) return DiffImageOf(*given->second);
    // The returned view points into this bitmap, so the caller has to keep AHold until the
    // comparison is done.
    AHold = DecodeStored(ASession, AGuid);
    return AHold ? DiffImageOf(*AHold) : TNVSDiffImage{};
}

}  // namespace

TNVSDiffImage DiffImageOf(const TBitmap& ABitmap) {
    TNVSDiffImage image;
    if (ABitmap.Width() <= 0 || ABitmap.Height() <= 0) return image;
    const uint8_t* first = ABitmap.ScanLine(0);
    image.Pixels = reinterpret_cast<const uint32_t*>(first);
    image.Width = ABitmap.Width();
    image.Height = ABitmap.Height();
    // The signed distance between the first two scan lines, in 4-byte pixels, also covers rows
    // stored bottom-up: -400 bytes gives a stride of -100. A single row has no second line to
    // measure, so the width stands in.
    image.Stride = ABitmap.Height() > 1 ? (ABitmap.ScanLine(1) - first) / 4 : ABitmap.Width();
    return image;
}

std::string ScreenDiffAnalysisEntryName(const TGUID& AStepGuid) { return "Analysis/ScreenDiff/" + AStepGuid.ToString(); }

std::vector<TNVSScreenDiffEntry> ComputeStepScreenDiffs(TNVSSession& ASession, const TNVSSessionStepInspector& AStep,
                                                        const TNVSScreenImages& AImages,
                                                        const TNVSScreenDiffOptions& AOptions) {
    std::vector<TNVSScreenDiffEntry> screens;
    std::set<std::string> names;
    for (const TNVSSessionScreenDiff* pair : *AStep.ScreenDiffs()) {
        if (!pair) continue;
        if (names.count(pair->ScreenName())) {
            Log("ScreenDiff::Compute: screen " + pair->ScreenName() + " listed twice; the first pair is kept");
            continue;
        }
        // Declared inside the loop, so the decoded bitmaps outlive the views into them and are
        // freed before the next pair.
        std::unique_ptr<TBitmap> beforeHold, afterHold;
        const TNVSDiffImage before = ImageFor(ASession, pair->BeforeGuid(), AImages, beforeHold);
        const TNVSDiffImage after = ImageFor(ASession, pair->AfterGuid(), AImages, afterHold);
        if (before.Empty() && after.Empty()) {
            Log("ScreenDiff::Compute: screen " + pair->ScreenName() + " has no images");
            continue;
        }
        // The name is taken only when the pair has an image; a pair without images does not block
        // a later one of the same name.
        names.insert(pair->ScreenName());
        // With one image missing, the sizes differ, for example 0 by 0 against 800 by 600, which
        // gives score 0 and one rectangle of 800 by 600.
        screens.push_back({pair->ScreenName(), CompareScreenImages(before, after, AOptions)});
    }
    return screens;
}

std::string ScreenDiffAnalysisJson(const std::vector<TNVSScreenDiffEntry>& AScreens) {
    std::string out = "[";
    for (const TNVSScreenDiffEntry& screen : AScreens) {
        if (out.size() > 1) out += ',';
        // The keys must keep this order, since TNVStepDiffAnalysis::JsonLoad reads them one after
        // the other. "Diffs" is written even when it is empty.
        out += "{\"ScreenName\":";
        TTMSFNCPersistence::AppendString(out, screen.ScreenName);
        out += ",\"Score\":";
        AppendNumber(out, screen.Compare.Score);
        out += ",\"Diffs\":[";
        for (size_t i = 0; i < screen.Compare.Diffs.size(); ++i) {
            const TRect& r = screen.Compare.Diffs[i];
            if (i) out += ',';
            out += "{\"x\":" + std::to_string(r.Left) + ",\"y\":" + std::to_string(r.Top) +
                   ",\"w\":" + std::to_string(r.Width()) + ",\"h\":" + std::to_string(r.Height()) + "}";
        }
        out += "]}";
    }
    out += ']';
    return out;
}

bool WriteStepScreenDiffAnalysis(TNVSSession& ASession, const TNVSSessionStepInspector& AStep,
                                 const TNVSScreenImages& AImages, const TNVSScreenDiffOptions& AOptions) {
    TNVSupSessionStore* store = ASession.SessionStore();
    if (!store) throw ESessionNoStore("Session has no store: the screen difference analysis cannot be stored");
    if (store->ZipMode() == zmRead)
        throw ESupportSessionException("The session archive is read-only: the screen difference analysis cannot be stored");
    const std::string name = ScreenDiffAnalysisEntryName(AStep.IDGUID());
    TZipFile zip;
    store->ReleaseZip();
    zip.OpenRecovered(store->StorePath());
    const bool present = zip.IndexOf(name) >= 0;
    zip.Close();
    if (present) {
        Log("ScreenDiff::Write: the archive already holds " + name + "; nothing written");
        return false;
    }
    // Computed while no archive is open here, because the session may have to read the images from
    // the same file. That is also why the store is released once more afterwards.
    const std::string json = ScreenDiffAnalysisJson(ComputeStepScreenDiffs(ASession, AStep, AImages, AOptions));
    // The store opens and closes the archive around each of its own operations; between them the
    // file is complete and closed, so the entry is appended the same way.
    store->ReleaseZip();
    // One repair is tried; if the second Open fails as well, its exception passes to the caller.
    try {
        zip.Open(store->StorePath(), zmReadWrite);
    } catch (const EZipException&) {  // torn by an earlier failure: repaired as the store itself does
        TNVSupSessionStore::Recover(store->StorePath());
        zip.Open(store->StorePath(), zmReadWrite);
    }
    zip.Add(json, name);
    zip.Close();
    return true;
}
