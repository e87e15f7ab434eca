/*
 * Supplies the shared pieces of the inspector's tool pages: help links, named tool bar buttons,
 * the strip that holds them, and the bases that carry a repository and session. A help link is
 * joined from a base address, resolved anew for each request, and a page path. The tool bar and
 * the tool area create buttons through the same helper, but each keeps its own name table.
 * Controls are owned by the layout's owner and only parented to the layout, so lifetime and
 * placement are separate matters.
 */
#include "inspector/VCL.NVKIVO.CV.Types.h"

#include <cstdlib>

#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCUtils.h"
#include "model/VCL.NVKIVO.Repository.h"

// [SECTION] Help pages
// [SECTION] Tool bar
// [SECTION] Tool area
// [SECTION] Display bases

// [SECTION] Help pages

namespace {
// Holds the address set by code; empty means that none is set. Being a local static, it is
// constructed on first use, whatever order the units start in.
std::string& HelpBaseOverride() {
    static std::string base;
    return base;
}

// Looks only at the scheme prefix, not at the host or path that follows.
bool IsWebAddress(const std::string& AText) {
    return StartsText("http://", AText) || StartsText("https://", AText);
}

// Removes every trailing slash, not just one, so "a/b//" becomes "a/b" and a text of slashes alone
// becomes empty.
std::string WithoutTrailingSlash(std::string AText) {
    while (!AText.empty() && AText.back() == '/') AText.pop_back();
    return AText;
}
}  // namespace

// The address set by code wins over the environment variable, which wins over the built-in
// default. An environment value that is not a web address is ignored silently, whereas the setter
// below rejects one with an exception.
std::string SentroHelpBase() {
    if (!HelpBaseOverride().empty()) return HelpBaseOverride();
    // The environment may only point at a web site: the link is handed to the shell.
    if (const char* env = std::getenv(SentroHelpBaseVariable); env && IsWebAddress(env))
        return WithoutTrailingSlash(env);
    return DefaultSentroHelpBase;
}

// An empty text is accepted and clears the override, so the environment or the default applies
// again. A rejected address leaves the previous override in place.
void SentroHelpBaseSet(const std::string& ABase) {
    if (!ABase.empty() && !IsWebAddress(ABase))
        throw EArgumentException("Help base must be an http or https address: " + ABase);
    HelpBaseOverride() = WithoutTrailingSlash(ABase);
}

std::string SentroHelpLink(const std::string& APath) {
    if (APath.empty()) return SentroHelpBase();
    // Adds a slash only when the path lacks one: "page" and "/page" both give the base followed by
    // "/page". This relies on set addresses having lost their trailing slashes.
    return SentroHelpBase() + (APath.front() == '/' ? "" : "/") + APath;
}

// [SECTION] Tool bar

KIVO_IMPLEMENT_CLASS(TNVCVToolBar, "VCL.NVKIVO.CV.Types")

namespace {
constexpr int ButtonWidth = 80;

// Called for the normal, disabled and hover sets alike, so the three states share the same two
// images, for scales 1.0 and 1.5.
void LoadButtonImages(TTMSFNCScaledBitmaps* ABitmaps) {
    ABitmaps->AddBitmapFromResource("resString", 1.0);
    ABitmaps->AddBitmapFromResource("resStringLarge", 1.5);
}

void Register(std::unordered_map<std::string, TWeakRef<TTMSFNCToolBarButton>>& AButtons, const std::string& AName,
              TTMSFNCToolBarButton* AButton) {
    // try_emplace leaves an existing entry untouched, so the first button registered under a name
    // keeps it.
    if (!AButtons.try_emplace(AName, AButton).second) throw EListError("Duplicates not allowed");
}

// Yields nullptr for an unknown name, and the table holds only weak references, so callers must
// test the result even for a name they registered.
TTMSFNCToolBarButton* Lookup(const std::unordered_map<std::string, TWeakRef<TTMSFNCToolBarButton>>& AButtons,
                             const std::string& AName) {
    auto it = AButtons.find(AName);
    return it == AButtons.end() ? nullptr : it->second.Get();
}
}  // namespace

TNVCVToolBar::TNVCVToolBar(TNVLayout* ALayout) : TTMSFNCToolBar(ALayout->Owner()) {
    SetParent(ALayout);
    SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caClient));
    OptionsMenu()->SetShowButton(false);
}

TNVCVToolBar::~TNVCVToolBar() = default;

// Takes the bar as a parameter and registers nothing, which lets the tool area add buttons to its
// inner bar while recording them in its own table.
TTMSFNCToolBarButton* TNVCVToolBar::AddNamedButton(TTMSFNCToolBar* ABar, const std::string& AName) {
    TTMSFNCToolBarButton* button = ABar->AddButton(AName, ButtonWidth);
    LoadButtonImages(button->Bitmaps());
    LoadButtonImages(button->DisabledBitmaps());
    LoadButtonImages(button->HoverBitmaps());
    return button;
}

TTMSFNCToolBarButton* TNVCVToolBar::NewButton(const std::string& AName) {
    TTMSFNCToolBarButton* button = AddNamedButton(this, AName);
    Register(FButtons, AName, button);
    return button;
}

TTMSFNCToolBarButton* TNVCVToolBar::NewButton(const std::string& AName, const TNotifyEvent& AOnClick) {
    // Registration comes first, so a duplicate name throws before any handler is attached.
    TTMSFNCToolBarButton* button = NewButton(AName);
    button->OnClick = AOnClick;
    return button;
}

TTMSFNCToolBarButton* TNVCVToolBar::ButtonByName(const std::string& AName) const { return Lookup(FButtons, AName); }

void TNVCVToolBar::ButtonDisable(const std::string& AName) {
    if (TTMSFNCToolBarButton* button = ButtonByName(AName)) button->SetEnabled(false);
}

void TNVCVToolBar::ColorSet(TColor AColor) {
    Appearance()->Fill()->SetColor(AColor);
    Appearance()->Fill()->SetKind(gfkSolid);
}

// [SECTION] Tool area

KIVO_IMPLEMENT_CLASS(TNVCVToolArea, "VCL.NVKIVO.CV.Types")

namespace {
constexpr int ToolAreaHeight = 32;
}

// ALayout supplies only the owner; the area is not parented to it here, which leaves placing the
// area to the caller.
TNVCVToolArea::TNVCVToolArea(TNVLayout* ALayout) : TNVLayout(ALayout->Owner()), FOwner(ALayout->Owner()) {
    FToolBar = new TNVCVToolBar(this);  // owned by the area's owner, parented to the area
    SetHeight(ToolAreaHeight);
}

TNVCVToolArea::~TNVCVToolArea() = default;

TTMSFNCToolBarButton* TNVCVToolArea::NewButton(const std::string& AName) {
    TTMSFNCToolBarButton* button = TNVCVToolBar::AddNamedButton(FToolBar, AName);
    // Recorded in the area's table, not the inner bar's, so look these buttons up through the
    // area; the bar's own ButtonByName does not know them.
    Register(FButtons, AName, button);
    return button;
}

TTMSFNCToolBarButton* TNVCVToolArea::NewButton(const std::string& AName, const TNotifyEvent& AOnClick) {
    TTMSFNCToolBarButton* button = NewButton(AName);
    button->OnClick = AOnClick;
    return button;
}

TTMSFNCToolBarButton* TNVCVToolArea::ButtonByName(const std::string& AName) const { return Lookup(FButtons, AName); }

void TNVCVToolArea::ButtonDisable(const std::string& AName) {
    if (TTMSFNCToolBarButton* button = ButtonByName(AName)) button->SetEnabled(false);
}

void TNVCVToolArea::ColorSet(TColor AColor) { FToolBar->ColorSet(AColor); }

void TNVCVToolArea::HelpLinkSet(const std::string& AHelpLink) {
    auto* button = new TTMSFNCToolBarButton(FOwner);  // owned by the area's owner
    button->SetParent(this);
    button->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caRight));
    button->SetDataString(AHelpLink);
    button->SetCaption("Help");
    // Reads the link from the clicked button, so it needs nothing of the area.
    button->OnClick.Bind([](TObject* Sender) {
        if (auto* clicked = dynamic_cast<TTMSFNCToolBarButton*>(Sender)) TTMSFNCUtils::OpenURL(clicked->DataString());
    });
    FHelpButton = button;
}

void TNVCVToolArea::AddCustomControl(TControl* AControl, int AIndex) {
    (void)AIndex;  // controls stack from the left in the order they are added
    AControl->SetParent(this);
    AControl->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caLeft));
}

// [SECTION] Display bases

KIVO_IMPLEMENT_CLASS(TNVCVRepositoryBase, "VCL.NVKIVO.CV.Types")
KIVO_IMPLEMENT_CLASS(TNVCVOwnedDisplay, "VCL.NVKIVO.CV.Types")
KIVO_IMPLEMENT_CLASS(TNVCVDisplayBase, "VCL.NVKIVO.CV.Types")
KIVO_IMPLEMENT_CLASS(TNVCVToolPage, "VCL.NVKIVO.CV.Types")
KIVO_IMPLEMENT_CLASS(TNVCVLogToolBase, "VCL.NVKIVO.CV.Types")

void TNVCVRepositoryBase::SetSR(TNVSRepository* AValue) {
    FSupportRepository = AValue;
    // The session follows the repository: clearing the repository clears the session too.
    SetSession(AValue ? AValue->Session() : nullptr);
}

void TNVCVRepositoryBase::SetSession(TNVSSession* ASession) { FSession = ASession; }

// The display is owned by the owner of the page's container. A null page, or one without a
// container, gives a display without an owner. The base is initialized before FToolPage, so the
// expression must use the parameter.
TNVCVToolPage::TNVCVToolPage(TTMSFNCPageControlPage* AToolPage)
    : TNVCVOwnedDisplay(AToolPage && AToolPage->Container() ? AToolPage->Container()->Owner() : nullptr),
      FToolPage(AToolPage) {}

TNVCVLogToolBase::~TNVCVLogToolBase() = default;
