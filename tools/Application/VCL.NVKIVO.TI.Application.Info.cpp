// "App Info" and "Screen Info" of unit VCL.NVKIVO.TI.Application.
// [SECTION] App Info
// [SECTION] Screen Info
#include "fnc/TMSFNCUtils.h"
#include "model/VCL.NV.SupportProvider.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "session/VCL.NV.SupportSession.h"
#include "tools/Application/VCL.NVKIVO.TI.Application.h"
#include "tools/Application/VCL.NVKIVO.TI.TreeRows.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"

using namespace treerows;

// [SECTION] App Info

namespace {

// The section's header; false when its record is not in a stored session (no rows then).
bool Section(TTMSFNCTreeView* ATV, bool ALive, const TNVSSessionInfoBase* ARecord, const std::string& ATitle,
             const std::string& AMissingTitle, TTMSFNCTreeViewNode*& AHeader) {
    // A live session shows the section without a look at the record, so true does not promise that
    // ARecord is set. A stored session needs a record that was both saved and reloaded. AHeader is
    // set in either case; on false it carries the "not in session" title.
    const bool shown = ALive || (ARecord && ARecord->Saved() && ARecord->Reloaded());
    AHeader = Header(ATV, nullptr, shown ? ATitle : AMissingTitle, shown);
    return shown;
}

// Adds a titled group with one row for each string, in the first column only. A null list leaves
// the group heading with nothing under it.
void Lines(TTMSFNCTreeView* ATV, TTMSFNCTreeViewNode* AParent, const std::string& ATitle, const TStringList* ALines) {
    TTMSFNCTreeViewNode* group = Header(ATV, AParent, ATitle);
    if (!ALines) return;
    for (int i = 0; i < ALines->Count(); ++i) ATV->AddNode(group)->SetText(0, ALines->Strings(i));
}

}  // namespace

// Builds the tree once, from the records of the session. Each block asks Section for its heading
// and fills in rows only when that returns true, so a stored session that lacks a record still
// shows a heading saying so.
void TNVKIVOToolInstAppInfoList::InitToolInstance() {
    TTMSFNCTreeView* tv = NewTree(Owner(), ToolArea());
    tv->Columns()->Add()->SetText("Property");
    tv->Columns()->Items(0)->SetWidth(280);  // the deepest rows ("std=c++20 : Language standard") fit
    tv->Columns()->Add()->SetText("Value");
    tv->Interaction()->SetClipboardMode(tcmTextOnly);
    tv->Interaction()->SetColumnSizing(true);
    FTV = tv;
    ToolBar()->HelpLinkSet(SentroHelpLink("/sentro/inspectors/application-info.html"));

    TNVSSession* session = Session();
    // Leaves the tree with its columns and no rows. The return comes before BeginUpdate, so no
    // update stays open.
    if (!session) return StatusMessageSet("No session");
    const bool live = SRAssigned();
    TTMSFNCTreeViewNode* h = nullptr;
    // Held until the EndUpdate at the end of the method; a return added in between would leave the
    // two unpaired.
    tv->BeginUpdate();
    // Unlike the blocks below, this one does not require r: the application name comes from the
    // session and the main form from the running program. In a live session r may therefore be
    // null here, which is why its own fields fall back to an empty text.
    if (const auto* r = session->AppInfo();
        Section(tv, live, r, "Process Image Info", "Process Image Info - not in session", h)) {
        Row(tv, h, "Application Name", session->ApplicationName());
        // Application belongs to the process running this code. For a stored session that is not
        // the recorded program, so the main form is listed for a live one only.
        if (live) {
            TCustomForm* main = Application ? Application->MainForm() : nullptr;
            Row(tv, h, "Main Form", main ? main->Name() + " : " + main->ClassName() : "not assigned");
        }
        Row(tv, h, "Working Directory", r ? r->WorkDir : "");
        Row(tv, h, "Executable name", r ? r->AppPath : "");
    }
    // Section stands before "&& r" on purpose: it adds the heading even when the record is null.
    // With the operands swapped, a missing record would leave no heading at all. The blocks below
    // follow the same order.
    if (const auto* r = session->BuildInfo();
        Section(tv, live, r, "Build Information", "Build Information - not in session", h) && r) {
        Row(tv, h, "Compiler Version", r->CompilerVer);
        Lines(tv, h, "Compile Defines", r->CompileDefined());
        Lines(tv, h, "Compile Options", r->CompileOptions());
        Lines(tv, h, "System Defines", r->SysDefined());
    }
    if (const auto* r = session->PathInfo();
        Section(tv, live, r, "Path Information - using TPath", "Path Information - not in session", h) && r) {
        // Pairs each row title with a pointer to the record's string, so nothing is copied. The
        // rows appear in the order of this table, and a further path needs just one more entry.
        const std::pair<const char*, const std::string*> rows[] = {
            {"GetHomePath", &r->HomePath},           {"GetTempPath", &r->TempPath},
            {"GetCachePath", &r->CachePath},         {"GetDocumentsPath", &r->DocumentsPath},
            {"GetDownloadsPath", &r->DownloadsPath}, {"GetLibraryPath", &r->LibraryPath},
            {"GetSharedDocumentsPath", &r->SharedDocumentsPath}, {"GetSharedDownloadsPath", &r->SharedDownloadsPath},
            {"GetPublicPath", &r->PublicPath}};
        for (const auto& [name, value] : rows) Row(tv, h, name, *value);
    }
    if (const auto* r = session->OSInfo(); Section(tv, live, r, "OS Information", "OS Information - not in session", h) && r) {
        Row(tv, h, "Architecture", r->Architecture);
        Row(tv, h, "Platform", r->Platform);
        Row(tv, h, "Name", r->Name);
        // Joins the three numbers with dots: Major 5, Minor 15 and Build 0 give "5.15.0".
        Row(tv, h, "Build Info", std::to_string(r->Major) + "." + std::to_string(r->Minor) + "." + std::to_string(r->Build));
        Row(tv, h, "Service Pack", std::to_string(r->ServicePackMajor) + "." + std::to_string(r->ServicePackMinor));
    }
    if (const auto* r = session->TimeInfo();
        Section(tv, live, r, "Time Information", "Time Information - not in session", h) && r) {
        Row(tv, h, "TimeZone Abbr", r->TZAbbreviation);
        Row(tv, h, "TimeZone DisplayName", r->TZDisplayName);
        Row(tv, h, "TimeZone ID", r->TZID);
        Row(tv, h, "TimeZone UTC Offset", r->TZUtcOffset);
        Row(tv, h, "TimeZone ISO 8601 true", r->ISO8601True);
        Row(tv, h, "TimeZone ISO 8601 false", r->ISO8601False);
        Row(tv, h, "TimeZone HasDST", BoolText(r->TZHasDST));
        // A nested heading: the four rows after it hang under this node and not under the
        // section's own.
        TTMSFNCTreeViewNode* local = Header(tv, h, "TLocalTimeType - enum");
        Row(tv, local, "TimeZone IsStandard", BoolText(r->TZIsStandard));
        Row(tv, local, "TimeZone IsDaylight", BoolText(r->TZIsDaylight));
        Row(tv, local, "TimeZone IsAmbiguous", BoolText(r->TZIsAmbiguous));
        Row(tv, local, "TimeZone IsInvalid", BoolText(r->TZIsInvalid));
    }
    tv->EndUpdate();
}

// [SECTION] Screen Info

namespace {

// Size(1920, 1080) gives "w=1920 / h=1080".
std::string Size(int AWidth, int AHeight) { return "w=" + std::to_string(AWidth) + " / h=" + std::to_string(AHeight); }

// Adds a titled group with the four edges. Right and Bottom are positions, not sizes: an area 1920
// wide that starts at Left 1920 has Right 3840.
void Bounds(TTMSFNCTreeView* ATV, TTMSFNCTreeViewNode* AParent, const std::string& ATitle, const TRect& ARect) {
    TTMSFNCTreeViewNode* h = Header(ATV, AParent, ATitle);
    Row(ATV, h, "Left", std::to_string(ARect.Left));
    Row(ATV, h, "Right", std::to_string(ARect.Right));
    Row(ATV, h, "Top", std::to_string(ARect.Top));
    Row(ATV, h, "Bottom", std::to_string(ARect.Bottom));
}

// Accepts a null display, shown as number -1. Without a monitor, the value stays empty and the
// detail rows are left out. The node is returned in each case so that Reload can hang the list of
// forms under it.
TTMSFNCTreeViewNode* DisplayNode(TTMSFNCTreeView* ATV, TTMSFNCTreeViewNode* AParent, const TNVSDisplayInfo* ADisplay) {
    TMonitor* monitor = ADisplay ? ADisplay->Monitor() : nullptr;
    TTMSFNCTreeViewNode* node = Row(ATV, AParent, "Display Num = " + std::to_string(ADisplay ? ADisplay->DisplayNum() : -1),
                                    monitor ? Size(monitor->Width(), monitor->Height()) : "");
    if (!monitor) return node;
    Row(ATV, node, "Primary", BoolText(monitor->Primary()));
    Row(ATV, node, "PixelsPerInch", std::to_string(monitor->PixelsPerInch()));
    Bounds(ATV, node, "Physical Bounds", monitor->BoundsRect());
    Bounds(ATV, node, "Physical Workarea", monitor->WorkareaRect());
    return node;
}

// The name and size come from the collected information and are shown even when there is no form
// object. The scaling and bounds rows ask the form itself and so need it.
void FormNode(TTMSFNCTreeView* ATV, TTMSFNCTreeViewNode* AParent, const TNVSFormInfo& AInfo) {
    TCustomForm* form = AInfo.Form();
    TTMSFNCTreeViewNode* node = Row(ATV, AParent, "Form = " + AInfo.FormName(), Size(AInfo.Width(), AInfo.Height()));
    if (form) {
        Row(ATV, node, "DPI Scale", FloatToStr(TTMSFNCUtils::GetDPIScale(form)));
        Row(ATV, node, "High DPI Scale", BoolText(TTMSFNCUtils::IsHighDPIScale(form)));
        Row(ATV, node, "PPI", std::to_string(form->CurrentPPI()));
        Row(ATV, node, "Scaled", BoolText(form->Scaled()));
        Bounds(ATV, node, "Bounds", form->BoundsRect());
    }
    // Added with or without a form object; DisplayNode copes with a null display.
    DisplayNode(ATV, Header(ATV, node, "Display Info"), AInfo.DisplayInfo());
}

}  // namespace

// Creates the buttons and an empty tree, then leaves the filling to Reload, the same method the
// button calls. FTV has to be set before that call, because Reload takes the tree from it and
// returns at once when there is none.
void TNVKIVOToolInstAppScreenList::InitToolInstance() {
    ToolBar()->NewButton("Reload")->OnClick.Bind(this, &TNVKIVOToolInstAppScreenList::Reload, "Reload");
    ToolBar()->NewButton("Export")->OnClick.Bind(this, &TNVKIVOToolInstAppScreenList::Export, "Export");
    TTMSFNCTreeView* tv = NewTree(Owner(), ToolArea());
    tv->Columns()->Add()->SetText("Property");
    tv->Columns()->Items(0)->SetWidth(320);  // "Form = " with name and class
    tv->Columns()->Add()->SetText("Value");
    tv->Interaction()->SetClipboardMode(tcmTextOnly);
    FTV = tv;
    Reload();
}

// Collects the forms and displays afresh on each call and rebuilds the whole tree, so the rows
// show the state at the last reload and do not follow later changes.
void TNVKIVOToolInstAppScreenList::Reload(TObject*) {
    TTMSFNCTreeView* tv = FTV.Get();
    if (!tv) return;
    TNVSScreenInfo info;
    // Without this, a second reload would add its rows below those of the first.
    tv->ClearNodes();
    tv->BeginUpdate();
    TTMSFNCTreeViewNode* forms = Header(tv, nullptr, "Forms");
    for (const auto& form : info.FormInfo()) FormNode(tv, forms, *form);
    TTMSFNCTreeViewNode* displays = Header(tv, nullptr, "Displays");
    for (const auto& [num, display] : info.DisplayInfo()) {
        TTMSFNCTreeViewNode* node = DisplayNode(tv, displays, display.get());
        // Declared inside the loop, so the list starts empty for each display. It holds plain
        // pointers, used only while info is alive; the rows take just the form names from them.
        std::vector<TNVSFormInfo*> on;
        // The count goes into the heading, as in "Forms on display(2)", and the names follow as
        // rows under it.
        const int count = info.FormsByDisplay(display.get(), on);
        TTMSFNCTreeViewNode* h = Header(tv, node, "Forms on display(" + std::to_string(count) + ")");
        for (TNVSFormInfo* f : on) tv->AddNode(h)->SetText(0, f->FormName());
    }
    tv->EndUpdate();
}

// Stores the tree as it stands as a step of the session. Nothing is collected again here, so forms
// opened since the last Reload are not in the export.
void TNVKIVOToolInstAppScreenList::Export(TObject*) {
    TNVSSession* session = Session();
    TTMSFNCTreeView* tv = FTV.Get();
    // One message covers both cases, a missing session and a missing tree.
    if (!session || !tv) return StatusMessageSet("No session to export to");
    TMemoryStream stream;
    tv->SaveSettingsToStream(&stream);
    // After saving, the position is behind the last byte written; going back to 0 lets a reader
    // start with the first.
    stream.SetPosition(0);
    auto step = std::make_unique<TNVSSessionStepInfoTree>("Export Display / Screen Info ", "json");
    // Comes before StepAdd, because the header is taken from the step and std::move leaves that
    // pointer null.
    session->AddInfoStream(&stream, step->InfoStreamHeader());
    session->StepAdd(std::move(step));
}
