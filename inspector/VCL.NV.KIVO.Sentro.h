// The entry point of a host application into the inspector, and the inspector window. At most one
// window exists: ShowSentro finds it again by its class and shows it, or builds it owned by the
// application object. Closing the window only hides it.
#pragma once

#include <memory>
#include <unordered_map>

#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "vcl/Forms.h"

class TNVKIVOSentroForm;

class TNVKIVOSentroAPI : public TObject {
    KIVO_CLASS(TNVKIVOSentroAPI, TObject)
public:
    // Shows the inspector window; a new one has the default size and the controller's own options.
    static void ShowSentro();
    // Shows the inspector window; a new one is built with ASentroOptions (not owned, kept by the
    // window while it lives). An existing window keeps its size and ignores the options. Raises
    // Exception "Failed to create Support form" when a new window cannot be built.
    static void ShowSentro(TNVKIVOSentroOptions* ASentroOptions);
    // The inspector window, or nullptr (exactly this class, as ShowSentro looks for it).
    static TNVKIVOSentroForm* FindSentroForm();
};

// The inspector window, built in code. Its controller lives as long as it does.
class TNVKIVOSentroForm : public TForm {
    KIVO_CLASS(TNVKIVOSentroForm, TForm)
public:
    explicit TNVKIVOSentroForm(TComponent* AOwner);
    TNVKIVOSentroForm(TComponent* AOwner, TNVKIVOSentroOptions* ASentroOptions);
    ~TNVKIVOSentroForm() override;

    using TCompList = std::unordered_map<int32_t, std::unique_ptr<TNVSupportRepoItem>>;
    // One repository item per component that the window owns, keyed by hash code, as a repository
    // root lists a host form's components (components being destroyed skipped, frames descended).
    void ListComponents(TCompList& ACompList);

    TNVKIVOSentroOptions* SentroOptions() const { return FSentroOptions; }
    TNVLayout* InspectPanel() const { return pnlInspect; }
    // The controller, or nullptr when building it failed at its start.
    TNVCVSentro* UITools() const { return FUITools.get(); }

    void SetVisible(bool AValue) override;

private:
    void Build();
    void FormDestroy(TObject* Sender);

    TNVKIVOSentroOptions* FSentroOptions = nullptr;  // not owned
    TNVLayout* pnlInspect = nullptr;
    std::unique_ptr<TNVCVSentro> FUITools;
};
