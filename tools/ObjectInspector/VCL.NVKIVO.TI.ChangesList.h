// The list of the property changes recorded in this session (the "Changes" button of the Object
// Plus tool): newest first, with component path, property, before, after and time. A row can be
// reverted (the old value goes through the same recording path, so the revert is a recorded step
// too); the changes can be copied as form-file text grouped by component, ready for the program's
// own form files; "Copy" copies one change as "Name = Value" and its component's path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inspector/VCL.NVKIVO.SentroCV.ToolPage.h"
#include "vcl/Forms.h"
#include "fnc/TMSFNCTreeView.h"

class TNVSRepository;
class TNVSSessionStepInspector;
class TNVKIVOFNCOIHelper;
class TNVKIVOPropertyRecorder;

// One recorded change, as the list shows it.
struct TNVKIVOChange {
    std::string CompPath;
    std::string PropertyName;  // with the path of nested objects: "Font \ Size"
    std::string Before;
    std::string After;
    std::string Time;
    TNVSSessionStepInspector* Step = nullptr;  // owned by the session
};

class TNVKIVOChangesList : public TObject {
    KIVO_CLASS(TNVKIVOChangesList, TObject)
public:
    TNVKIVOChangesList(TComponent* AOwner, std::function<TNVSRepository*()> ARepository, TNVCVToolPageStatusMessage AStatus);
    ~TNVKIVOChangesList() override;

    // The session's changes, newest first.
    std::vector<TNVKIVOChange> Changes() const;
    // Builds the window on first use, reloads the list and shows it.
    void Show();
    void Reload();
    TForm* Window() const { return FWindow.Get(); }
    TTMSFNCTreeView* List() const { return FTV.Get(); }
    // The row's change selected in the list, or -1.
    int SelectedIndex() const;

    // Sets the change's old value again through the recording path; false (with a status text)
    // when the component is gone or the value is refused.
    bool Revert(int AIndex);
    // The latest value of every changed property, as form-file text grouped by component.
    std::string FormText() const;
    void CopyAsFormText();
    // "Name = Value" of the change and, on the next line, its component's path.
    void CopyValue(int AIndex);

private:
    void BuildWindow();
    void Status(const std::string& AText) const;
    TComponent* ComponentByPath(const std::string& ACompPath) const;

    TComponent* FOwner;
    std::function<TNVSRepository*()> FRepository;
    TNVCVToolPageStatusMessage FStatus;
    TWeakRef<TForm> FWindow;
    TWeakRef<TTMSFNCTreeView> FTV;
    std::vector<TNVKIVOChange> FShown;
};
