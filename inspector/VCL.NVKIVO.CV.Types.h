// The building blocks of the inspector's screens: the tool bar whose buttons are addressed by name,
// the tool-bar row that heads every tool page (with its help button), the display bases that tie a
// piece of user interface to the repository, an owner, a layout or a page, the base of the log
// panel's pages, and the inspector window's exceptions. The bookmark panel that this unit also
// names lives with the views.
//
// [SECTION] Help pages
// [SECTION] Exceptions
// [SECTION] Tool bar and tool area
// [SECTION] Display bases
// [SECTION] Log page base
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "fnc/TMSFNCToolBar.h"
#include "inspector/VCL.NV.Layout.h"

class TNVSRepository;
class TNVSSession;
class TTMSFNCPageControlContainer;
class TTMSFNCPageControlPage;

// [SECTION] Help pages

// The help site's base address, without a trailing "/". A setting: SentroHelpBaseSet, else the
// environment variable KIVO_SENTRO_HELP_BASE (http or https only), else DefaultSentroHelpBase.
constexpr const char* DefaultSentroHelpBase = "https://docs.kivo.example";
constexpr const char* SentroHelpBaseVariable = "KIVO_SENTRO_HELP_BASE";
std::string SentroHelpBase();
// Overrides the base for this process; an empty text returns to the environment and the default.
// Raises EArgumentException for an address that is not http or https.
void SentroHelpBaseSet(const std::string& ABase);
// The base followed by a tool's page path ("/sentro/inspectors/object-plus.html").
std::string SentroHelpLink(const std::string& APath);

// [SECTION] Exceptions

KIVO_EXCEPTION(ENVCvBaseException, Exception);
// A tool instance failed in its initialisation.
KIVO_EXCEPTION(ECVToolInstanceCreateException, ENVCvBaseException);
// Building a tool page's layout failed.
KIVO_EXCEPTION(ECVToolPageLayoutCreateException, ENVCvBaseException);

// [SECTION] Tool bar and tool area

// A tool bar that fills a layout and knows the buttons it made by name (which is their caption).
// It never shows the overflow menu.
class TNVCVToolBar : public TTMSFNCToolBar {
    KIVO_CLASS(TNVCVToolBar, TTMSFNCToolBar)
public:
    // Owned by the layout's owner, parented to the layout, client-aligned.
    explicit TNVCVToolBar(TNVLayout* ALayout);
    ~TNVCVToolBar() override;

    // A text button 80 pixels wide at the end of the bar (images from the resources "resString" and
    // "resStringLarge" when the program has them). A name already registered here still adds the
    // button, then raises EListError "Duplicates not allowed".
    TTMSFNCToolBarButton* NewButton(const std::string& AName);
    TTMSFNCToolBarButton* NewButton(const std::string& AName, const TNotifyEvent& AOnClick);
    // Exact, case-sensitive name; nullptr when there is none or it has been freed.
    TTMSFNCToolBarButton* ButtonByName(const std::string& AName) const;
    // Nothing for a name with no button.
    void ButtonDisable(const std::string& AName);
    // Solid fill of the bar in AColor.
    void ColorSet(TColor AColor);

    // The button as NewButton makes it, not registered anywhere (the tool area registers its own).
    static TTMSFNCToolBarButton* AddNamedButton(TTMSFNCToolBar* ABar, const std::string& AName);

private:
    std::unordered_map<std::string, TWeakRef<TTMSFNCToolBarButton>> FButtons;  // not owned
};

// The 32-pixel row at the top of a tool page: its tool bar, a right-aligned help button and
// controls of the tool's own at the left. The caller parents and aligns the area.
class TNVCVToolArea : public TNVLayout {
    KIVO_CLASS(TNVCVToolArea, TNVLayout)
public:
    // Owned by the layout's owner, which also owns every control the area creates.
    explicit TNVCVToolArea(TNVLayout* ALayout);
    ~TNVCVToolArea() override;

    TNVCVToolBar* ToolBar() const { return FToolBar; }
    // As the tool bar's, but registered in the area's own map (ToolBar()->ButtonByName does not
    // find them).
    TTMSFNCToolBarButton* NewButton(const std::string& AName);
    TTMSFNCToolBarButton* NewButton(const std::string& AName, const TNotifyEvent& AOnClick);
    TTMSFNCToolBarButton* ButtonByName(const std::string& AName) const;
    void ButtonDisable(const std::string& AName);
    void ColorSet(TColor AColor);
    // One more "Help" button at the right edge that opens AHelpLink in the default browser.
    void HelpLinkSet(const std::string& AHelpLink);
    // Puts AControl at the area's left edge, after those added before; AIndex is not used.
    void AddCustomControl(TControl* AControl, int AIndex);
    // The most recently created help button, or nullptr.
    TTMSFNCToolBarButton* HelpButton() const { return FHelpButton.Get(); }

private:
    TNVCVToolBar* FToolBar;
    TWeakRef<TTMSFNCToolBarButton> FHelpButton;
    TComponent* FOwner;
    std::unordered_map<std::string, TWeakRef<TTMSFNCToolBarButton>> FButtons;  // not owned
};

// [SECTION] Display bases
// Plain objects, not controls: each is the base of a piece of inspector user interface. None of
// their constructors creates a control, and freeing one frees none of the controls it created
// (they belong to their owner component).

// Ties a display to the repository and its session.
class TNVCVRepositoryBase : public TObject {
    KIVO_CLASS(TNVCVRepositoryBase, TObject)
public:
    TNVSRepository* SR() const { return FSupportRepository; }
    // Stores the repository, then hands its session (nullptr without one) to SetSession. Overrides
    // pass the repository on to their children and call this.
    virtual void SetSR(TNVSRepository* AValue);
    virtual void SetSession(TNVSSession* ASession);
    bool SRAssigned() const { return FSupportRepository != nullptr; }
    TNVSSession* Session() const { return FSession; }

protected:
    TNVSSession* FSession = nullptr;               // not owned
    TNVSRepository* FSupportRepository = nullptr;  // not owned
};

// A display that creates its controls with a given owner.
class TNVCVOwnedDisplay : public TNVCVRepositoryBase {
    KIVO_CLASS(TNVCVOwnedDisplay, TNVCVRepositoryBase)
public:
    explicit TNVCVOwnedDisplay(TComponent* AOwner) : FOwner(AOwner) {}
    TComponent* Owner() const { return FOwner; }

protected:
    TComponent* FOwner;
};

// A display that builds itself inside a layout.
class TNVCVDisplayBase : public TNVCVOwnedDisplay {
    KIVO_CLASS(TNVCVDisplayBase, TNVCVOwnedDisplay)
public:
    TNVCVDisplayBase(TNVLayout* ALayout, TComponent* AOwner) : TNVCVOwnedDisplay(AOwner), FLayout(ALayout) {}
    TNVLayout* Layout() const { return FLayout; }

protected:
    TNVLayout* FLayout;
};

// A display that builds itself in a page; its owner is the owner of the page's container.
class TNVCVToolPage : public TNVCVOwnedDisplay {
    KIVO_CLASS(TNVCVToolPage, TNVCVOwnedDisplay)
public:
    explicit TNVCVToolPage(TTMSFNCPageControlPage* AToolPage);
    TTMSFNCPageControlPage* ToolPage() const { return FToolPage; }

protected:
    TTMSFNCPageControlPage* FToolPage;
};

// [SECTION] Log page base

// One page of the log panel: builds its controls in the page's container, with the inspector form
// as their owner. Made through Create, which runs CreateLogUI once the object is complete (a
// constructor cannot reach the subclass's override).
class TNVCVLogToolBase : public TObject {
    KIVO_CLASS(TNVCVLogToolBase, TObject)
public:
    TNVCVLogToolBase(TTMSFNCPageControlContainer* APageContainer, TComponent* AOwner)
        : FPageContainer(APageContainer), FOwner(AOwner) {}
    ~TNVCVLogToolBase() override;

    // Builds the page's controls.
    virtual void CreateLogUI() = 0;
    // The page has become visible / has been hidden.
    virtual void Activate() = 0;
    virtual void DeActivate() = 0;
    // Handler of the log panel's "Clear" button.
    virtual void ClearLog(TObject* Sender) = 0;

    // Constructs T with AArgs, then builds its user interface.
    template <class T, class... A>
    static std::unique_ptr<T> Create(A&&... AArgs) {
        std::unique_ptr<T> page(new T(std::forward<A>(AArgs)...));
        page->CreateLogUI();
        return page;
    }

    TTMSFNCPageControlContainer* PageContainer() const { return FPageContainer; }
    TComponent* Owner() const { return FOwner; }

protected:
    TTMSFNCPageControlContainer* FPageContainer;
    TComponent* FOwner;
};
