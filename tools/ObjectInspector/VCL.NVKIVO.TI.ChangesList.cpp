// [SECTION] Changes of the session
// [SECTION] Window
// [SECTION] Revert
// [SECTION] Copying
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ChangesList.h"

#include <algorithm>
#include <map>

#include "fnc/TMSFNCTreeView.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/DateUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"
#include "vcl/Application.h"
#include "vcl/Clipbrd.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// Lists the property edits recorded in the session, newest first, and can undo one or copy them as
// text. Changes reads the session's inspector steps, Reload stores them in FShown and gives each
// row its index there, and the buttons pass that index back to Revert or CopyValue. A change names
// its component by path and its property by a segmented name, so both are looked up again each
// time they are needed. FormText goes its own way: it reads the session afresh and ignores the
// selection.
KIVO_IMPLEMENT_CLASS(TNVKIVOChangesList, "VCL.NVKIVO.TI.ObjectInspector")

namespace {

const char* const PathSeparator = " \\ ";

// "Font \ Size" as the objects to pass and the property's own name.
std::vector<std::string> PropertySegments(const std::string& APropertyName) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = APropertyName.find(PathSeparator, start)) != std::string::npos; start = at + 3)
        parts.push_back(APropertyName.substr(start, at - start));
    parts.push_back(APropertyName.substr(start));
    return parts;
}

// Joins at most the first ACount parts: {"Font", "Size"} with a count of 1 gives "Font", with a
// count of 2 both parts and one separator.
std::string Join(const std::vector<std::string>& AParts, const std::string& ASeparator, size_t ACount) {
    std::string out;
    for (size_t i = 0; i < ACount && i < AParts.size(); ++i) out += (i ? ASeparator : "") + AParts[i];
    return out;
}

// The object holding the property and the property, or nullptr when the path does not lead there.
TObject* Holder(TComponent* AComponent, const std::vector<std::string>& ASegments, PPropInfo& AProp) {
    // AProp is null whenever the result is nullptr, so callers may test either one.
    AProp = nullptr;
    try {
        TObject* object = AComponent;
        for (size_t i = 0; object && i + 1 < ASegments.size(); ++i) object = GetObjectProp(object, ASegments[i]);
        AProp = object ? GetPropInfo(object, ASegments.back()) : nullptr;
        return AProp ? object : nullptr;
    } catch (const EPropertyError&) {
        return nullptr;
    }
}

// A value as form-file text writes it: strings quoted, everything else as shown.
std::string FormValue(PPropInfo AProp, const std::string& AValue) {
    // An unknown property, passed as null, falls to the default and its value stays unquoted.
    switch (AProp ? AProp->Kind() : tkUnknown) {
        case tkString: case tkLString: case tkWString: case tkUString: case tkChar: case tkWChar: {
            std::string out = "'";
            // A quote inside the text is doubled, so It's becomes 'It''s'.
            for (char ch : AValue) out += ch == '\'' ? std::string("''") : std::string(1, ch);
            return out + "'";
        }
        default: return AValue;
    }
}

}  // namespace

TNVKIVOChangesList::TNVKIVOChangesList(TComponent* AOwner, std::function<TNVSRepository*()> ARepository,
                                       TNVCVToolPageStatusMessage AStatus)
    : FOwner(AOwner), FRepository(std::move(ARepository)), FStatus(std::move(AStatus)) {}

// The window's buttons call back into this object, so the window must not outlive it. If its owner
// has already destroyed it, the weak reference gives null and the delete does nothing.
TNVKIVOChangesList::~TNVKIVOChangesList() { delete FWindow.Get(); }

void TNVKIVOChangesList::Status(const std::string& AText) const {
    // The status callback may be empty. FRepository may not: it is called without a check, though
    // it may return null.
    if (FStatus) FStatus(AText);
}

// [SECTION] Changes of the session

std::vector<TNVKIVOChange> TNVKIVOChangesList::Changes() const {
    std::vector<TNVKIVOChange> changes;
    TNVSRepository* repository = FRepository();
    TNVSSession* session = repository ? repository->Session() : nullptr;
    if (!session) return changes;
    TNVSSessionStepList* steps = session->Steps();
    // Runs backwards to put the latest step first. Steps of other kinds are skipped, so an index
    // in the result is not an index into the session's steps.
    for (int i = steps->Count() - 1; i >= 0; --i) {
        auto* step = As<TNVSSessionStepInspector>(steps->Items(i));
        if (!step) continue;
        changes.push_back({step->CompPath(), step->PropertyName(), step->PreviousValue(), step->PropertyValue(),
                           FormatDateTime("hh:nn:ss", step->DTS()), step});
    }
    return changes;
}

TComponent* TNVKIVOChangesList::ComponentByPath(const std::string& ACompPath) const {
    TNVSRepository* repository = FRepository();
    if (!repository) return nullptr;
    // Compares whole paths, each root before the items below it, and the first match wins. The
    // path must be the recorded one, not the text CompRestorePath makes of it for display.
    for (TNVSRepoRoot* root : repository->Roots()) {
        if (root->AppCompPath() == ACompPath) return root->AppComponent();
        for (const auto& [hash, item] : root->Hashes())
            if (item->AppCompPath() == ACompPath) return item->AppComponent();
    }
    return nullptr;
}

// [SECTION] Window

void TNVKIVOChangesList::BuildWindow() {
    TForm* window = TForm::CreateNew(FOwner);
    window->SetCaption("Changes");
    window->SetBounds(80, 80, 1000, 360);
    auto* bar = new TPanel(window);
    bar->SetParent(window);
    bar->SetAlign(alTop);
    bar->SetHeight(36);
    bar->SetCaption("");
    int left = 6;
    // Places the buttons from left to right, with left captured by reference: widths of 80 and 140
    // and gaps of 6 put them at 6, 92 and 238.
    auto button = [&](const std::string& ACaption, int AWidth, std::function<void()> AClick) {
        auto* b = new TButton(window);
        b->SetParent(bar);
        b->SetBounds(left, 5, AWidth, 26);
        b->SetCaption(ACaption);
        // AClick is captured by value, because the parameter is gone by the time the button is
        // clicked.
        b->OnClick.Bind([AClick](TObject*) { AClick(); });
        left += AWidth + 6;
    };
    button("Revert", 80, [this] { Revert(SelectedIndex()); });
    button("Copy as form text", 140, [this] { CopyAsFormText(); });
    button("Copy", 80, [this] { CopyValue(SelectedIndex()); });
    auto* tv = new TTMSFNCTreeView(window);
    tv->SetParent(window);
    tv->SetAlign(alClient);
    tv->ClearColumns();
    const std::pair<const char*, int> columns[] = {{"Component", 420}, {"Property", 140}, {"Before", 130}, {"After", 130}, {"Time", 80}};
    for (const auto& [caption, width] : columns) {
        auto* column = tv->Columns()->Add();
        column->SetText(caption);
        column->SetWidth(width);
    }
    tv->Interaction()->SetColumnSizing(true);
    tv->Interaction()->SetClipboardMode(tcmTextOnly);
    FWindow = window;
    FTV = tv;
}

void TNVKIVOChangesList::Reload() {
    TTMSFNCTreeView* tv = FTV.Get();
    // FShown is refreshed even without a window. With one, the rows are rebuilt in the same call,
    // which keeps their stored indexes in step with the list.
    FShown = Changes();
    if (!tv) return;
    tv->ClearNodes();
    tv->BeginUpdate();
    for (size_t i = 0; i < FShown.size(); ++i) {
        const TNVKIVOChange& c = FShown[i];
        TTMSFNCTreeViewNode* node = tv->AddNode();
        // The path as the navigation tree's hints and the tabs show it.
        const std::string texts[] = {CompRestorePath(c.CompPath), c.PropertyName, c.Before, c.After, c.Time};
        for (int col = 0; col < 5; ++col) node->SetText(col, texts[col]);
        // The row's index into FShown, read back by SelectedIndex.
        node->SetDataInteger(static_cast<int64_t>(i));
    }
    tv->EndUpdate();
}

void TNVKIVOChangesList::Show() {
    // The window is built on first use, and again if it has been destroyed since.
    if (!FWindow.Get()) BuildWindow();
    Reload();
    FWindow.Get()->Show();
}

int TNVKIVOChangesList::SelectedIndex() const {
    TTMSFNCTreeView* tv = FTV.Get();
    TTMSFNCTreeViewNode* node = tv ? tv->SelectedNode() : nullptr;
    // Without a window or a selection this is -1, which Revert and CopyValue reject with a
    // message.
    return node ? static_cast<int>(node->DataInteger()) : -1;
}

// [SECTION] Revert

bool TNVKIVOChangesList::Revert(int AIndex) {
    if (AIndex < 0 || AIndex >= static_cast<int>(FShown.size())) {
        Status("Select a change to revert");
        return false;
    }
    // A copy, because Reload replaces FShown while the recorder's callback still refers to this
    // change.
    const TNVKIVOChange change = FShown[AIndex];
    TComponent* component = ComponentByPath(change.CompPath);
    if (!component) {
        Status("Component " + CompRestorePath(change.CompPath) + " is no longer available");
        return false;
    }
    const std::vector<std::string> segments = PropertySegments(change.PropertyName);
    // A hidden inspector on the component: the revert passes through the very events, and so the
    // very recording, of an edit made by hand.
    std::unique_ptr<TNVKIVOFNCOIHelper> inspector(new TNVKIVOFNCOIHelper(nullptr));
    inspector->SetObject(component);
    const std::string objectPath = segments.size() > 1 ? Join(segments, PathSeparator, segments.size() - 1) + PathSeparator : "";
    std::string message;
    // Declared after the inspector and the strings it refers to, so it is destroyed before them.
    // Its status text is caught in message and shown only if the write fails.
    TNVKIVOPropertyRecorder recorder(FRepository, [&] { return change.CompPath; },
                                     [&](const std::string&) { return objectPath; },
                                     [&](const std::string& AText) { message = AText; });
    recorder.Attach(inspector.get());
    TTMSFNCObjectInspectorNode* node = inspector->FindNode(Join(segments, ".", segments.size()));
    const bool written = node && inspector->UpdateNodeValue(node, change.Before);
    if (!written) Status(message.empty() ? "Could not revert " + change.PropertyName : message);
    else Status("Reverted " + change.PropertyName + " of " + CompRestorePath(change.CompPath));
    // The revert passes through the recorder, so the session's steps may have grown and the old
    // row indexes may no longer fit.
    Reload();
    return written;
}

// [SECTION] Copying

std::string TNVKIVOChangesList::FormText() const {
    // Latest value per component and property; components in the order of their first change.
    std::vector<TComponent*> order;
    // The map is ordered by pointer value, so order keeps the sequence in which the components are
    // written.
    std::map<TComponent*, std::vector<std::pair<std::string, std::string>>> values;
    const std::vector<TNVKIVOChange> changes = Changes();
    // Changes is newest first, so this runs from oldest to newest and later values replace earlier
    // ones. Width changed to 20 and then to 30 leaves the single line "Width = 30", in the place
    // of the first edit.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        TComponent* component = ComponentByPath(it->CompPath);
        if (!component) continue;
        const std::vector<std::string> segments = PropertySegments(it->PropertyName);
        PPropInfo prop = nullptr;
        // Changes whose component or property can't be found are left out before order is touched,
        // so no component is listed without a line.
        if (!Holder(component, segments, prop)) continue;
        if (!values.count(component)) order.push_back(component);
        auto& list = values[component];
        const std::string name = Join(segments, ".", segments.size());
        const std::string line = name + " = " + FormValue(prop, it->After);
        auto same = std::find_if(list.begin(), list.end(), [&](const auto& AEntry) { return AEntry.first == name; });
        if (same != list.end()) same->second = line;
        else list.emplace_back(name, line);
    }
    // Each component under its owners, as `inherited` objects of the root's form text.
    std::string out;
    std::vector<TComponent*> open;
    // The owners from the outermost down to the component itself, without the application: a
    // button owned by Form1 gives {Form1, Button1}.
    auto chainOf = [](TComponent* AComponent) {
        std::vector<TComponent*> chain;
        for (TComponent* c = AComponent; c && !As<TApplication>(c); c = c->Owner()) chain.insert(chain.begin(), c);
        return chain;
    };
    for (TComponent* component : order) {
        const std::vector<TComponent*> chain = chainOf(component);
        // Blocks shared with the previous component stay open. Going from {Form1, Button1} to
        // {Form1, Edit1}, common is 1: Button1 is closed, Form1 stays open and Edit1 is opened
        // inside it.
        size_t common = 0;
        while (common < open.size() && common < chain.size() && open[common] == chain[common]) ++common;
        while (open.size() > common) {
            // Removed before the indent is computed, so "end" lines up with its "inherited" line,
            // two spaces per level.
            open.pop_back();
            out += std::string(open.size() * 2, ' ') + "end\n";
        }
        for (size_t i = common; i < chain.size(); ++i) {
            out += std::string(open.size() * 2, ' ') + "inherited " + chain[i]->Name() + ": " + chain[i]->ClassName() + "\n";
            open.push_back(chain[i]);
        }
        for (const auto& [name, line] : values[component]) out += std::string(open.size() * 2, ' ') + line + "\n";
    }
    while (!open.empty()) {
        open.pop_back();
        out += std::string(open.size() * 2, ' ') + "end\n";
    }
    return out;
}

void TNVKIVOChangesList::CopyAsFormText() {
    const std::string text = FormText();
    // Empty when no recorded change could be resolved; the clipboard then keeps its content.
    if (text.empty()) return Status("No changes to copy");
    Clipboard()->SetAsText(text);
    Status("Changes copied as form text");
}

void TNVKIVOChangesList::CopyValue(int AIndex) {
    if (AIndex < 0 || AIndex >= static_cast<int>(FShown.size())) return Status("Select a change to copy");
    const TNVKIVOChange& change = FShown[AIndex];
    const std::vector<std::string> segments = PropertySegments(change.PropertyName);
    PPropInfo prop = nullptr;
    // If the component is gone, prop stays null and the value is copied as recorded, without
    // quotes.
    if (TComponent* component = ComponentByPath(change.CompPath)) Holder(component, segments, prop);
    // Two lines: the assignment, such as "Font.Size = 12", and below it the component's path as
    // the list shows it.
    Clipboard()->SetAsText(Join(segments, ".", segments.size()) + " = " + FormValue(prop, change.After) + "\n" + CompRestorePath(change.CompPath));
    Status("Copied " + change.PropertyName);
}
