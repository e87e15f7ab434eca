/*
 * Brings up the single inspector window and ties its controller to it. A request first searches
 * the screen's forms and reuses a match; otherwise it constructs a form, whose Build sets the
 * size, adds a client-aligned panel and creates the controller inside that panel. The controller
 * is told when the window is hidden and is released on destruction. A controller failure is
 * reported in the caption and leaves the window usable, while a failure of the form itself reaches
 * the caller as an exception.
 */
#include "inspector/VCL.NV.KIVO.Sentro.h"

#include <functional>

#include "fnc/TMSFNCUtils.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NV.SupportProvider.h"
#include "vcl/Application.h"

KIVO_IMPLEMENT_CLASS(TNVKIVOSentroAPI, "VCL.NV.KIVO.Sentro")
KIVO_IMPLEMENT_CLASS(TNVKIVOSentroForm, "VCL.NV.KIVO.Sentro")

// [SECTION] Entry points
// [SECTION] Inspector window

// [SECTION] Entry points

TNVKIVOSentroForm* TNVKIVOSentroAPI::FindSentroForm() {
    // Without a screen object there is no form list to search, so the answer is simply that no
    // window exists.
    if (!Screen) return nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (TCustomForm* form = Screen->Forms(i); form && form->ClassType() == TNVKIVOSentroForm::ClassInfo())
            return static_cast<TNVKIVOSentroForm*>(form);
    return nullptr;
}

void TNVKIVOSentroAPI::ShowSentro() { ShowSentro(nullptr); }

void TNVKIVOSentroAPI::ShowSentro(TNVKIVOSentroOptions* ASentroOptions) {
    if (TNVKIVOSentroForm* form = FindSentroForm()) {
        form->Show();
        // Only a minimized window is restored; a maximized one stays as the user left it.
        if (form->WindowState() == wsMinimized) form->SetWindowState(wsNormal);
        return;
    }
    // Held here until Show succeeds, so a form that was built but could not be shown is destroyed
    // again instead of staying with the application.
    std::unique_ptr<TNVKIVOSentroForm> form;
    try {
        form.reset(ASentroOptions ? new TNVKIVOSentroForm(Application, ASentroOptions) : new TNVKIVOSentroForm(Application));
        form->Show();
    } catch (const Exception&) {
        throw Exception("Failed to create Support form");
    }
    form.release();  // the application object owns it
}

// [SECTION] Inspector window

TNVKIVOSentroForm::TNVKIVOSentroForm(TComponent* AOwner) : TForm(AOwner) { Build(); }

// The options are stored before Build runs because Build takes both the size and the controller's
// settings from them.
TNVKIVOSentroForm::TNVKIVOSentroForm(TComponent* AOwner, TNVKIVOSentroOptions* ASentroOptions)
    : TForm(AOwner), FSentroOptions(ASentroOptions) {
    Build();
}

void TNVKIVOSentroForm::Build() {
    AfterConstruction();  // a form built in code: no form text to read
    if (FSentroOptions)
        SetBounds(Left(), Top(), FSentroOptions->FormWidth(), FSentroOptions->FormHeight());
    else
        SetBounds(Left(), Top(), 480, 480);
    // This scales the bare form; the second call, after the controller is built, covers what was
    // added since.
    TTMSFNCUtils::ScaleForCurrentDPI(this);
    OnDestroy.Bind(this, &TNVKIVOSentroForm::FormDestroy, "FormDestroy");
    SetCaption("Sentro by Nuvaro - VCL - 2022.11.15");
    SetName(TNVSProvider::InspectorFormName);
    pnlInspect = new TNVLayout(this);
    pnlInspect->SetParent(this);
    pnlInspect->SetAlignment(TNVControlAlignment::caClient);
    try {
        // If this constructor throws, FUITools stays null and the exception stops here, so the
        // window still opens with the error in its caption. Code using the controller must
        // therefore test for null.
        FUITools = FSentroOptions ? std::make_unique<TNVCVSentro>(pnlInspect, this, FSentroOptions)
                                  : std::make_unique<TNVCVSentro>(pnlInspect, this);
        TTMSFNCUtils::ScaleForCurrentDPI(this);
    } catch (const Exception&) {
        SetCaption(Caption() + " Error in Creation");
    }
}

TNVKIVOSentroForm::~TNVKIVOSentroForm() {
    // OnDestroy (raised before any destructor runs) has freed the controller, unless a caller
    // replaced the handler.
    FormDestroy(this);
}

void TNVKIVOSentroForm::FormDestroy(TObject*) {
    try {
        // Resetting an empty pointer does nothing, so running from both OnDestroy and the
        // destructor is harmless.
        FUITools.reset();
    } catch (const Exception&) {
        SetCaption(Caption() + " Error in Destruction");
    }
}

void TNVKIVOSentroForm::SetVisible(bool AValue) {
    TForm::SetVisible(AValue);
    // The controller is absent while the form is being built, after a failed build and after
    // destruction has begun, hence the test.
    if (!AValue && FUITools) FUITools->WindowHidden();
}

void TNVKIVOSentroForm::ListComponents(TCompList& ACompList) {
    // A std::function, because the lambda has to call itself for nested frames.
    std::function<void(TComponent*)> list = [&](TComponent* AOwner) {
        for (TComponent* component : AOwner->ComponentList()) {
            if (!component || component->IsDestroying()) continue;
            try {
                // A component whose hash code is already in the list replaces the earlier item.
                // Entries present before the call are not cleared.
                ACompList[component->GetHashCode()] = std::make_unique<TNVSupportRepoItem>(component);
                // The frame is listed first, then its contents: a frame owning two buttons adds
                // three items when their hash codes differ.
                if (auto* frame = dynamic_cast<TCustomFrame*>(component)) list(frame);
            } catch (const std::exception& e) {
                // Caught per component, so one failure is logged and the rest are still listed.
                if (Logger) Logger->Debug(std::string("Component List Exception ") + e.what());
            }
        }
    };
    list(this);
}
