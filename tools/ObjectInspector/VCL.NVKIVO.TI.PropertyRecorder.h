// Records the property changes made through an object inspector: each accepted edit becomes an
// "Object Inspector Modification" step with the property's path and values, the component's path,
// a before and an after screenshot of every form, and the screen-difference analysis of each pair.
// It follows the inspector's three edit events (before-update, write, changed); a value the setter
// refuses reaches its status sink and leaves no step.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fnc/TMSFNCObjectInspector.h"
#include "inspector/VCL.NVKIVO.SentroCV.ToolPage.h"
#include "rtl/GUID.h"

class TBitmap;
class TNVSRepository;
class TNVSSessionStepInspector;

// Where the last recorded change spent its time, in seconds (for measurements).
struct TNVKIVORecordTimings {
    double ScreensBefore = 0;
    double Write = 0;
    double ScreensAfter = 0;
    double Step = 0;
    double Analysis = 0;
};

class TNVKIVOPropertyRecorder : public TObject {
    KIVO_CLASS(TNVKIVOPropertyRecorder, TObject)
public:
    // The path of the object owning a changed property, from its hash code as decimal text.
    using TPathOf = std::function<std::string(const std::string& AHashCode)>;

    TNVKIVOPropertyRecorder(std::function<TNVSRepository*()> ARepository, std::function<std::string()> ACompPath,
                            TPathOf APathOf, TNVCVToolPageStatusMessage AStatus);
    ~TNVKIVOPropertyRecorder() override;

    // Handles the inspector's edit events and its write errors from now on.
    void Attach(TTMSFNCObjectInspector* AInspector);

    // The last step handed to the session (the session owns it); nullptr before the first.
    TNVSSessionStepInspector* Step() const { return FStep; }
    const TNVKIVORecordTimings& Timings() const { return FTimings; }

    // The three phases of an edit, as the inspector raises them.
    void BeforeUpdateNode(TObject* Sender, TTMSFNCObjectInspectorNode* ANode, int AColumn, std::string& AText, bool& AAllow);
    void WritePropertyValue(TObject* Sender, TObject* AObject, PPropInfo AProp, const std::string& AName, TTypeKind AKind,
                            std::string& AValue, bool& ACanWrite);
    void PropertyValueChanged(TObject* Sender, TObject* AObject, PPropInfo AProp, const std::string& AName, TTypeKind AKind,
                              const std::string& AValue);
    void WriteError(TObject* Sender, TObject* AObject, PPropInfo AProp, const std::string& AName, const std::string& AText,
                    const Exception& AError);

private:
    struct TShot {
        TGUID Guid;
        std::unique_ptr<TBitmap> Image;
    };
    void Discard();

    std::function<TNVSRepository*()> FRepository;
    std::function<std::string()> FCompPath;
    TPathOf FPathOf;
    TNVCVToolPageStatusMessage FStatus;
    std::unique_ptr<TNVSSessionStepInspector> FPending;  // between the first and the last phase
    TNVSSessionStepInspector* FStep = nullptr;           // owned by the session
    std::vector<TShot> FShots;                           // the pending step's images, as painted
    TNVKIVORecordTimings FTimings;
};
