// [SECTION] Transform, descriptor and persistence option
// [SECTION] Building the tool
// [SECTION] Sections of the tree
// [SECTION] Check boxes and export
// [SECTION] Unit
#include "tools/FNCControl/VCL.NVKIVO.TI.FNCControl.h"

#include "fnc/TMSFNCUndo.h"
#include "fnc/TMSFNCUtils.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "rtl/IOUtils.h"
#include "rtl/Streams.h"
#include "session/VCL.NV.SupportSession.h"
#include "tools/Application/VCL.NVKIVO.TI.TreeRows.h"

using namespace treerows;

// Adds a page to controls derived from TTMSFNCCustomControl and shows their state as a tree of
// four sections. InitToolInstance creates the tree and two TNVKIVOFncPersistOption objects, one
// for saving and one for loading, and BuildTree fills the sections in order. The persistence rows
// carry a pointer to their option, which is how AfterCheckNode finds out what a ticked box should
// do. The options live as long as the tool instance, while the rows they are linked to are
// replaced on each rebuild. Control and tree are held weakly, so both are checked again before a
// rebuild.
KIVO_IMPLEMENT_CLASS(TNVKIVOTxTTMSFNCCustomControl, "VCL.NVKIVO.TI.FNCControl")
KIVO_IMPLEMENT_CLASS(TNVKIVOInspTMSFNCCustomControl, "VCL.NVKIVO.TI.FNCControl")
KIVO_IMPLEMENT_CLASS(TNVKIVOFncPersistOption, "VCL.NVKIVO.TI.FNCControl")
KIVO_IMPLEMENT_CLASS(TNVKIVOToolInstTMSFNCCustomControl, "VCL.NVKIVO.TI.FNCControl")

namespace {
// Dialog filter syntax: the text before the bar is shown to the user, the part after it is the
// pattern.
const char* const JsonFilter = "JSON files (*.json)|*.JSON";
}

// [SECTION] Transform, descriptor and persistence option

TNVKIVOTxTTMSFNCCustomControl::TNVKIVOTxTTMSFNCCustomControl() : TNVKIVOPluginTransform(TTMSFNCCustomControl::ClassInfo()) {}

void TNVKIVOTxTTMSFNCCustomControl::DoTransform() { FRepoComponent->ToolAdd(std::make_unique<TNVKIVOInspTMSFNCCustomControl>(FRepoComponent)); }

std::unique_ptr<TNVKIVOPluginToolInstance> TNVKIVOInspTMSFNCCustomControl::InitToolUI(TNVKIVOPluginInspectorCVInfo* AInfo) {
    return TNVCVToolInstance::Create<TNVKIVOToolInstTMSFNCCustomControl>(this, AInfo);
}

TNVKIVOFncPersistOption::TNVKIVOFncPersistOption(TTMSFNCCustomControl* AControl, TNVKIVOFncPersistOperation AOperation)
    : FControl(AControl), FOperation(AOperation) {}

// False while no row has been linked, which is the case until AddPersistence runs for a control
// that supports persistence. The box is read at the moment of the export, so ticking it has no
// effect of its own.
bool TNVKIVOFncPersistOption::AppearanceOnly() const { return AppearanceNode && AppearanceNode->Checked(0); }

std::string TNVKIVOFncPersistOption::ExportPath() const {
    // The class name gives each kind of control its own suggested file: a TTMSFNCButton yields
    // TTMSFNCButton.json. Once the control is gone the name falls back to Control.json.
    TTMSFNCCustomControl* control = FControl.Get();
    return TPath::Combine(TTMSFNCUtils::GetTempPath(), (control ? control->ClassName() : std::string("Control")) + ".json");
}

void TNVKIVOFncPersistOption::ExportComponent(const std::string& AFile, bool AResult) {
    // AResult is the dialog's answer; false means nothing is written. A control that has been
    // destroyed meanwhile is turned into an exception, so it ends in the same log entry as a
    // failed write and nothing reaches the dialog's caller.
    if (!AResult) return;
    try {
        TTMSFNCCustomControl* control = FControl.Get();
        if (!control) throw Exception("The control is no longer available");
        control->SaveSettingsToFile(AFile, AppearanceOnly());
    } catch (const std::exception& E) {
        Logger->Debug(E.what());
    }
}

// Follows the same pattern as ExportComponent: a declined dialog does nothing, and a standard
// exception is logged instead of being passed on.
void TNVKIVOFncPersistOption::LoadComponent(const std::string& AFile, bool AResult) {
    if (!AResult) return;
    try {
        TTMSFNCCustomControl* control = FControl.Get();
        if (!control) throw Exception("The control is no longer available");
        control->LoadSettingsFromFile(AFile);
    } catch (const std::exception& E) {
        Logger->Debug(E.what());
    }
}

// [SECTION] Building the tool

TNVKIVOToolInstTMSFNCCustomControl::~TNVKIVOToolInstTMSFNCCustomControl() {
    // The tree may outlive this instance on the window; its nodes must not call back.
    if (TTMSFNCTreeView* tv = FTV.Get()) tv->OnAfterCheckNode = {};
    // The rows' data objects point to these two options, so the handler that reads them is
    // detached first.
    FPersistSave.reset();
    FPersistLoad.reset();
}

void TNVKIVOToolInstTMSFNCCustomControl::InitToolInstance() {
    ToolBar()->NewButton("Reload")->OnClick.Bind(this, &TNVKIVOToolInstTMSFNCCustomControl::BuildTree, "BuildTree");
    ToolBar()->NewButton("Export")->OnClick.Bind(this, &TNVKIVOToolInstTMSFNCCustomControl::Export, "Export");
    TTMSFNCTreeView* tv = NewTree(Owner(), ToolArea());
    tv->Interaction()->SetClipboardMode(tcmTextOnly);
    tv->NodesAppearance()->SetSelectionArea(tsaFromText);
    tv->Columns()->Add()->SetText("Property");
    tv->Columns()->Items(0)->SetWidth(250);
    tv->Columns()->Add()->SetText("Value");
    tv->Interaction()->SetColumnSizing(true);
    FTV = tv;
    auto* control = As<TTMSFNCCustomControl>(ToolInfo()->AppComponent());
    // For any other component the page keeps its buttons and empty columns. FControl then stays
    // empty, so a later Reload returns without doing anything.
    if (!control) return StatusMessageSet("Failed Check");
    FControl = control;
    // Both options must exist before BuildTree, because AddPersistence stores their raw pointers
    // in the rows and writes to their AppearanceNode.
    FPersistSave = std::make_unique<TNVKIVOFncPersistOption>(control, optKivoFNCPersistSave);
    FPersistLoad = std::make_unique<TNVKIVOFncPersistOption>(control, optKivoFNCPersistLoad);
    BuildTree();
}

void TNVKIVOToolInstTMSFNCCustomControl::BuildTree(TObject*) {
    TTMSFNCCustomControl* control = FControl.Get();
    TTMSFNCTreeView* tv = FTV.Get();
    if (!control || !tv) return;
    // Detached while the rows are replaced, so that setting up check boxes cannot start a save or
    // a load. It is bound again only after the last section is complete.
    tv->OnAfterCheckNode = {};
    tv->ClearNodes();
    tv->BeginUpdate();
    AddDataProperties(control);
    AddPersistence(control);
    AddUndoManager(control);
    AddProductInfo(control);
    tv->EndUpdate();
    tv->OnAfterCheckNode.Bind(this, &TNVKIVOToolInstTMSFNCCustomControl::AfterCheckNode, "AfterCheckNode");
}

// [SECTION] Sections of the tree

void TNVKIVOToolInstTMSFNCCustomControl::AddDataProperties(TTMSFNCCustomControl* AControl) {
    TTMSFNCTreeView* tv = FTV.Get();
    TTMSFNCTreeViewNode* h = Header(tv, nullptr, "Data Properties");
    // Each value is read before its row is added, so a getter that throws leaves the earlier rows
    // in place and no half-filled one. The error goes to the status line and BuildTree carries on
    // with the next section.
    try {
        Row(tv, h, "DataString", AControl->DataString());
        Row(tv, h, "DataInteger", std::to_string(AControl->DataInteger()));
        Row(tv, h, "DataBoolean", BoolText(AControl->DataBoolean()));
        // Shows only whether the pointer is set, not its address.
        Row(tv, h, "DataPointer", BoolText(AControl->DataPointer() != nullptr));
        Row(tv, h, "DataObject", AControl->DataObject() ? AControl->DataObject()->ClassName() : "Not Assigned");
    } catch (const std::exception&) {
        StatusMessageSet("Data Property error");
    }
}

void TNVKIVOToolInstTMSFNCCustomControl::AddPersistence(TTMSFNCCustomControl* AControl) {
    TTMSFNCTreeView* tv = FTV.Get();
    TTMSFNCTreeViewNode* h = Header(tv, nullptr, "Persistence Options");
    // The interface is looked up on the actual object at run time. Without it the header itself
    // becomes the message, and neither option is linked to a row.
    if (!dynamic_cast<ITMSFNCPersistence*>(AControl)) {
        h->SetText(0, "Does not support Persistence Info Interface");
        return;
    }
    // Builds one action row with its box in column 1 and a child row with its box in column 0.
    // AfterCheckNode reacts to column 1 of a row with an option, so ticking the child starts
    // nothing. AppearanceNode is pointed at the new child on each rebuild, since ClearNodes has
    // removed the previous one.
    auto option = [&](const char* AName, const char* AValue, TNVKIVOFncPersistOption* AOption) {
        TTMSFNCTreeViewNode* row = Row(tv, h, AName, AValue);
        row->SetCheckType(1, tvntCheckBox);
        row->SetDataObject(AOption);
        TTMSFNCTreeViewNode* appearance = Row(tv, row, "Appearance Only", "");
        appearance->SetCheckType(0, tvntCheckBox);
        AOption->AppearanceNode = appearance;
        row->SetExpanded(true);
    };
    option("Save Settings to file", "<-- Check to Export", FPersistSave.get());
    option("Load Settings from file", "<-- Check to Import", FPersistLoad.get());
}

void TNVKIVOToolInstTMSFNCCustomControl::AddUndoManager(TTMSFNCCustomControl* AControl) {
    TTMSFNCTreeView* tv = FTV.Get();
    TTMSFNCTreeViewNode* h = Header(tv, nullptr, "Undo Manager");
    TTMSFNCUndoManager* undo = AControl->UndoManager();
    if (!undo) {
        h->SetText(0, "Undo Manager - NIL");
        return;
    }
    h->SetText(0, "Undo Manager - Assigned");
    Row(tv, h, "Capacity", std::to_string(undo->Capacity()));
    Row(tv, h, "Can Undo", BoolText(undo->CanUndo()));
    // The next action is asked for only when there is one; otherwise the row is left out. Redo
    // below works the same way.
    if (undo->CanUndo()) Row(tv, h, "Next Undo Action", undo->NextUndoAction());
    Row(tv, h, "Can Redo", BoolText(undo->CanRedo()));
    if (undo->CanRedo()) Row(tv, h, "Next Redo Action", undo->NextRedoAction());
    // The count is part of the name in column 0. With three entries the row reads "State Count =3"
    // and has children 0, 1 and 2, each with its action name.
    TTMSFNCTreeViewNode* states = Row(tv, h, "State Count =" + std::to_string(undo->StackCount()), "");
    for (int i = 0; i < undo->StackCount(); ++i) Row(tv, states, std::to_string(i), undo->Stack(i)->ActionName());
    if (undo->StackCount() > 0) states->SetExpanded(true);
}

void TNVKIVOToolInstTMSFNCCustomControl::AddProductInfo(TTMSFNCCustomControl* AControl) {
    TTMSFNCTreeView* tv = FTV.Get();
    TTMSFNCTreeViewNode* h = Header(tv, nullptr, "Product Info");
    auto* info = dynamic_cast<ITMSFNCProductInfo*>(AControl);
    if (!info) {
        h->SetText(0, "Does not support Product Info Interface");
        return;
    }
    Row(tv, h, "Version", info->GetVersion());
    Row(tv, h, "Doc URL", info->GetDocURL());
    Row(tv, h, "Tips URL", info->GetTipsURL());
}

// [SECTION] Check boxes and export

// A check in the Value column acts once and is cleared again, so the row can be used again.
void TNVKIVOToolInstTMSFNCCustomControl::AfterCheckNode(TObject*, TTMSFNCTreeViewNode* ANode, int AColumn) {
    // A null node, or a row without a persistence option, gives nullptr here and is ignored by the
    // next line.
    auto* option = ANode ? dynamic_cast<TNVKIVOFncPersistOption*>(ANode->DataObject()) : nullptr;
    if (AColumn != 1 || !option) return;
    std::string chosen;
    bool confirmed = false;
    // Keeps the dialog's answer for the row text below. The locals are captured by reference and
    // read straight after the call, so the callback has to run before SaveFile or SelectFile
    // returns.
    auto done = [&](const std::string& AFile, bool AResult) {
        chosen = AFile;
        confirmed = AResult;
    };
    if (option->Operation() == optKivoFNCPersistSave) {
        StatusMessageSet("Export component");
        TTMSFNCUtils::SaveFile(option->ExportPath(), JsonFilter, [&](const std::string& AFile, bool AResult) {
            done(AFile, AResult);
            option->ExportComponent(AFile, AResult);
        });
    } else {
        StatusMessageSet("Load component");
        TTMSFNCUtils::SelectFile(TTMSFNCUtils::GetTempPath(), JsonFilter, [&](const std::string& AFile, bool AResult) {
            done(AFile, AResult);
            option->LoadComponent(AFile, AResult);
        });
    }
    ANode->SetText(1, confirmed ? "@ " + chosen : "export Failed");
    ANode->SetChecked(1, false);
}

void TNVKIVOToolInstTMSFNCCustomControl::Export(TObject*) {
    TNVSSession* session = Session();
    TTMSFNCTreeView* tv = FTV.Get();
    if (!session || !tv) return StatusMessageSet("No session to export to");
    TMemoryStream stream;
    tv->SaveSettingsToStream(&stream);
    // Saving leaves the position at the end of the data; it goes back to 0 so that reading starts
    // with the first byte.
    stream.SetPosition(0);
    auto step = std::make_unique<TNVSSessionStepInfoTree>("Export FNC Comp Info", "json");
    // The header comes from the step, so the stream is added while this method still owns it.
    // After the move below, step is null.
    session->AddInfoStream(&stream, step->InfoStreamHeader());
    session->StepAdd(std::move(step));
}

// [SECTION] Unit

const TUnitInit VCL_NVKIVO_TI_FNCControl_Unit = {
    "VCL.NVKIVO.TI.FNCControl",
    [] { PluginRegistry()->AddTransform(std::make_unique<TNVKIVOTxTTMSFNCCustomControl>()); },
    nullptr,
};
