/*
 * Turns one edit in an object inspector into one session step, carried across separate event calls
 * by the pending step and its list of screenshots. The before-update handler creates the pending
 * step, the write handler fills in names and "before" images, and the changed handler takes the
 * step out, adds "after" images and gives it to the session. The later handlers do nothing without
 * a pending step, so the order of the events matters. A write error or a failed "before"
 * screenshot drops the pending state.
 */
#include <memory>

#include "tools/ObjectInspector/VCL.NVKIVO.TI.PropertyRecorder.h"

#include <chrono>

#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/StringList.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiffWriter.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "vcl/Graphics.h"

KIVO_IMPLEMENT_CLASS(TNVKIVOPropertyRecorder, "VCL.NVKIVO.TI.ObjectInspector")

namespace {
using TClock = std::chrono::steady_clock;
double SecondsSince(TClock::time_point AStart) {
    // The steady clock never runs backwards, so a change of the system time cannot distort a
    // measured duration.
    return std::chrono::duration<double>(TClock::now() - AStart).count();
}
}  // namespace

TNVKIVOPropertyRecorder::TNVKIVOPropertyRecorder(std::function<TNVSRepository*()> ARepository,
                                                 std::function<std::string()> ACompPath, TPathOf APathOf,
                                                 TNVCVToolPageStatusMessage AStatus)
    : FRepository(std::move(ARepository)), FCompPath(std::move(ACompPath)), FPathOf(std::move(APathOf)),
      FStatus(std::move(AStatus)) {}

// Defined here because the header only forward-declares the step and bitmap types, and the
// unique_ptr members need them complete to delete them.
TNVKIVOPropertyRecorder::~TNVKIVOPropertyRecorder() = default;

void TNVKIVOPropertyRecorder::Attach(TTMSFNCObjectInspector* AInspector) {
    using namespace std::placeholders;
    // std::bind stores a bare pointer to the recorder and does not prolong its life.
    AInspector->OnBeforeUpdateNode.Bind(std::bind(&TNVKIVOPropertyRecorder::BeforeUpdateNode, this, _1, _2, _3, _4, _5), this);
    AInspector->OnWritePropertyValue.Bind(
        std::bind(&TNVKIVOPropertyRecorder::WritePropertyValue, this, _1, _2, _3, _4, _5, _6, _7), this);
    AInspector->OnPropertyValueChanged.Bind(
        std::bind(&TNVKIVOPropertyRecorder::PropertyValueChanged, this, _1, _2, _3, _4, _5, _6), this);
    AInspector->OnPropertyWriteError.Bind(std::bind(&TNVKIVOPropertyRecorder::WriteError, this, _1, _2, _3, _4, _5, _6), this);
}

// Drops the unfinished edit only; FStep still points to the last step given to the session.
void TNVKIVOPropertyRecorder::Discard() {
    FPending.reset();
    FShots.clear();
}

// Phase 1: an edit that changes nothing but surrounding blanks is refused; any other starts a step.
void TNVKIVOPropertyRecorder::BeforeUpdateNode(TObject*, TTMSFNCObjectInspectorNode* ANode, int AColumn, std::string& AText,
                                               bool& AAllow) {
    const std::string current = ANode->Text(AColumn);
    // Both sides are trimmed, so changing "12" to " 12 " is refused, and no new step is started.
    if (Trim(current) == Trim(AText)) {
        AAllow = false;
        return;
    }
    AAllow = true;
    // Clears what an earlier edit may have left behind if it never reached its last phase, so its
    // images cannot mix with this one's.
    Discard();
    FTimings = {};
    FPending = std::make_unique<TNVSSessionStepInspector>("Object Inspector Modification", true);
    FPending->SetPreviousValue(current);
}

// Phase 2: names the change and takes every form's "before" screenshot. A failure (a form that is
// gone) passes on and stops the write; no step is added.
void TNVKIVOPropertyRecorder::WritePropertyValue(TObject*, TObject* AObject, PPropInfo AProp, const std::string& AName,
                                                 TTypeKind AKind, std::string& AValue, bool&) {
    if (!FPending) return;
    const auto start = TClock::now();
    std::string value = AValue;
    // An enumeration value typed as a number is recorded by name: for "1" the step gets the name
    // of ordinal 1. Text that is no number, or an ordinal without a name, is recorded as typed.
    // AValue itself stays unchanged, so this affects the record and not the write.
    if (AKind == tkEnumeration && AProp && AProp->PropType) {
        int64_t ordinal = 0;
        if (TryStrToInt64(Trim(AValue), ordinal)) {
            const std::string name = AProp->PropType->EnumName(ordinal);
            if (!name.empty()) value = name;
        }
    }
    FPending->SetPropertyName(FPathOf(std::to_string(AObject ? AObject->GetHashCode() : NoComponentHash)) + AName);
    FPending->SetPropertyValue(value);
    FPending->SetCompPath(FCompPath());
    TNVSRepository* repository = FRepository();
    // Without a repository the pending step stays without screenshots and the write is not
    // stopped.
    if (!repository) return;
    try {
        std::unique_ptr<TStringList> screens = repository->ScreenList();
        FPending->ScreensInit(screens.get());
        for (int i = 0; i < screens->Count(); ++i) {
            auto diff = std::make_unique<TNVSSessionScreenDiff>(screens->Strings(i));
            TShot shot;
            // The step's diff keeps only the GUID; the image stays in FShots under the same GUID
            // until the analysis needs it.
            shot.Guid = repository->ScreenShot(screens->Strings(i), shot.Image);
            diff->SetBeforeGuid(shot.Guid);
            FShots.push_back(std::move(shot));
            FPending->ScreenDiffs()->Add(std::move(diff));
        }
    } catch (...) {
        Discard();
        throw;
    }
    FTimings.ScreensBefore = SecondsSince(start);
}

// Phase 3: every form's "after" screenshot, the step into the session, then the analysis of each
// pair from the images as painted.
void TNVKIVOPropertyRecorder::PropertyValueChanged(TObject*, TObject*, PPropInfo, const std::string&, TTypeKind,
                                                   const std::string&) {
    if (!FPending) return;
    // Both members are emptied before any work that can throw, so a failure below leaves no
    // half-finished edit for the next one.
    std::unique_ptr<TNVSSessionStepInspector> step = std::move(FPending);
    std::vector<TShot> shots = std::move(FShots);
    FShots.clear();
    TNVSRepository* repository = FRepository();
    if (!repository || !repository->Session()) return;
    auto start = TClock::now();
    // Walks the screens captured before the write instead of asking for a new list, so each
    // "after" image pairs with its "before". A form that the edit itself opens gets no entry.
    for (int i = 0; i < step->ScreenDiffs()->Count(); ++i) {
        TNVSSessionScreenDiff* diff = step->ScreenDiffs()->Items(i);
        TShot shot;
        shot.Guid = repository->ScreenShot(diff->ScreenName(), shot.Image);
        diff->SetAfterGuid(shot.Guid);
        shots.push_back(std::move(shot));
    }
    FTimings.ScreensAfter = SecondsSince(start);
    start = TClock::now();
    TNVSSession* session = repository->Session();
    // The pointer is taken before the move, because step is null afterwards and the analysis still
    // needs the object.
    FStep = step.get();
    session->StepAdd(std::move(step));
    FTimings.Step = SecondsSince(start);
    start = TClock::now();
    TNVSScreenImages images;
    // The map only borrows the bitmaps, so shots must live until the analysis returns. Two forms
    // give four shots, two from before and two from after the write.
    for (const TShot& shot : shots) images[shot.Guid] = shot.Image.get();
    WriteStepScreenDiffAnalysis(*session, *FStep, images);
    FTimings.Analysis = SecondsSince(start);
}

void TNVKIVOPropertyRecorder::WriteError(TObject*, TObject*, PPropInfo, const std::string&, const std::string&,
                                         const Exception& AError) {
    Discard();
    if (FStatus) FStatus(AError.Message);
}
