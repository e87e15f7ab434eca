// [SECTION] Transform and descriptor
// [SECTION] Building the tool
// [SECTION] Inspector events
// [SECTION] Tool bar actions
// [SECTION] Unit
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"

#include "fnc/TMSFNCMarkup.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCTreeView.h"
#include "inspector/VCL.NV.PopupMenu.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/Streaming.h"
#include "rtl/Streams.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ChangesList.h"
#include "tools/dataset/VCL.NVKIVO.TI.DataSet.Grid.h"

// Adds the Object Plus tool to repository components and runs its window. A registered transform
// puts a descriptor on the component, the descriptor creates the tool instance, and
// InitToolInstance builds the tool bar and pages before it shows the component. The component is
// looked up through the descriptor at each use, so the handlers test for null each time. Property
// edits pass through the recorder attached to the property inspector, and "Changes" lists what the
// session holds. The controls belong to the window's owner and are held by weak references, so
// either side may go first.
KIVO_IMPLEMENT_CLASS(TNVKIVOTxTObject, "VCL.NVKIVO.TI.ObjectInspector")
KIVO_IMPLEMENT_CLASS(TNVKIVOInspTObject, "VCL.NVKIVO.TI.ObjectInspector")
KIVO_IMPLEMENT_CLASS(TNVKIVOFNCOIHelper, "VCL.NVKIVO.TI.ObjectInspector")
KIVO_IMPLEMENT_CLASS(TNVKIVOToolInstTObjectInspector, "VCL.NVKIVO.TI.ObjectInspector")

// [SECTION] Transform and descriptor

TNVKIVOTxTObject::TNVKIVOTxTObject() : TNVKIVOPluginTransform(TObject::ClassInfo()) {}

// A component that no longer exists gets no descriptor. Standard exceptions are logged and end
// here, so the caller does not learn that the tool was not added.
void TNVKIVOTxTObject::DoTransform() {
    try {
        if (!FRepoComponent->AppComponent()) return;
        FRepoComponent->ToolAdd(std::make_unique<TNVKIVOInspTObject>(FRepoComponent));
        Logger->Debug("Object Inspector assigned");
    } catch (const std::exception& E) {
        Logger->Debug(std::string("failed Assigning OI: ") + E.what());
    }
}

std::unique_ptr<TNVKIVOPluginToolInstance> TNVKIVOInspTObject::InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) {
    return TNVCVToolInstance::Create<TNVKIVOToolInstTObjectInspector>(this, AInspectorCVInfo);
}

// [SECTION] Building the tool

TNVKIVOToolInstTObjectInspector::~TNVKIVOToolInstTObjectInspector() {
    // The inspector outlives this object when the window keeps the page: it must not call back.
    if (TNVKIVOFNCOIHelper* oi = FOIProperties.Get()) {
        // Four of these events are bound in BuildPages. The other four, from OnBeforeUpdateNode to
        // OnPropertyWriteError, are cleared as well because FRecorder, attached to the same
        // inspector, is destroyed with this object.
        oi->OnBeforeUpdateNode = {};
        oi->OnWritePropertyValue = {};
        oi->OnPropertyValueChanged = {};
        oi->OnPropertyWriteError = {};
        oi->OnReadProperty = {};
        oi->OnReadPropertyValue = {};
        oi->OnBeforeOpenObjectEditor = {};
        oi->OnNodeMouseEnter = {};
    }
    // Get returns null when the window has already freed the control, and then there is nothing to
    // unbind.
    if (TTMSFNCObjectInspector* oi = FOIEvents.Get()) oi->OnReadPropertyValue = {};
    if (TTMSFNCTreeView* tv = FTVPlus.Get()) tv->OnNodeMouseEnter = {};
}

// Null stands for both a missing descriptor and a missing component. Callers keep the result only
// for the length of one action.
TComponent* TNVKIVOToolInstTObjectInspector::Component() const {
    TNVSInspectToolBase* info = ToolInfo();
    return info ? info->AppComponent() : nullptr;
}

// The order matters: ShowComponent uses both inspectors without a null test, so BuildPages has to
// come first.
void TNVKIVOToolInstTObjectInspector::InitToolInstance() {
    BuildToolBar();
    BuildPages();
    ShowComponent();
}

void TNVKIVOToolInstTObjectInspector::BuildToolBar() {
    ToolBar()->NewButton("Reload")->OnClick.Bind(this, &TNVKIVOToolInstTObjectInspector::ReloadClick, "ReloadClick");
    // "Export" is offered only if a component exists when the bar is built. ExportClick tests
    // again, as the component may be freed while the window is open.
    if (TComponent* component = Component()) {
        RegisterClass(component->ClassType());
        ToolBar()->NewButton("Export")->OnClick.Bind(this, &TNVKIVOToolInstTObjectInspector::ExportClick, "ExportClick");
    }
    ToolBar()->NewButton("Changes")->OnClick.Bind(this, &TNVKIVOToolInstTObjectInspector::ChangesClick, "ChangesClick");
    ToolBar()->HelpLinkSet(SentroHelpLink("/sentro/inspectors/object-plus.html"));
}

void TNVKIVOToolInstTObjectInspector::BuildPages() {
    auto* pc = new TTMSFNCPageControl(Owner());
    pc->SetParent(ToolArea());
    pc->SetAlign(alClient);
    FPC = pc;
    pc->BeginUpdate();
    FPgProperties = pc->AddPage("Properties");
    FPgEvents = pc->AddPage("Events");
    FPgPlus = pc->AddPage("Plus");
    FPgTypInfo = pc->AddPage("TypInfo");
    pc->EndUpdate();
    pc->SetActivePageIndex(0);

    auto* props = new TNVKIVOFNCOIHelper(Owner());
    props->SetParent(FPgProperties->Container());
    props->SetAlign(alClient);
    SetupColumns(props);
    FOIProperties = props;
    props->OnReadProperty.Bind(this, &TNVKIVOToolInstTObjectInspector::OIReadProperty, "OIReadProperty");
    props->OnReadPropertyValue.Bind(this, &TNVKIVOToolInstTObjectInspector::OIReadPropertyValue, "OIReadPropertyValue");
    props->OnBeforeOpenObjectEditor.Bind(this, &TNVKIVOToolInstTObjectInspector::OIBeforeOpenObjectEditor,
                                         "OIBeforeOpenObjectEditor");
    props->OnNodeMouseEnter.Bind(this, &TNVKIVOToolInstTObjectInspector::OINodeMouseEnter, "OINodeMouseEnter");
    FRecorder = std::make_unique<TNVKIVOPropertyRecorder>(
        [this] { return SR(); },
        [this] {
            TNVSInspectToolBase* info = ToolInfo();
            return info && info->RefComp() ? info->RefComp()->AppCompPath() : std::string("??");
        },
        [this](const std::string& AHash) { return PropertyPath(AHash); }, StatusMessageProc());
    FRecorder->Attach(props);

    auto* events = new TTMSFNCObjectInspector(Owner());
    events->SetParent(FPgEvents->Container());
    events->SetAlign(alClient);
    SetupColumns(events);
    // This mode makes the inspector list events; OIEventValue supplies the text of their value
    // column.
    events->SetMode(oimEvents);
    events->OnReadPropertyValue.Bind(this, &TNVKIVOToolInstTObjectInspector::OIEventValue, "OIEventValue");
    FOIEvents = events;

    BuildPlusTreeControl();
    BuildTypInfoTreeControl();
}

// Gives both inspectors the same two columns. Existing groups and columns are cleared first, so
// the result is exactly "Name" and "Value", whatever the control started with.
void TNVKIVOToolInstTObjectInspector::SetupColumns(TTMSFNCObjectInspector* AInspector) {
    AInspector->Groups()->Clear();
    AInspector->Columns()->Clear();
    TTMSFNCObjectInspectorColumn* name = AInspector->Columns()->Add();
    name->SetName("Column0");
    name->SetText("Name");
    name->SetWidth(250);
    TTMSFNCObjectInspectorColumn* value = AInspector->Columns()->Add();
    value->SetName("Column1");
    value->SetText("Value");
    value->SetWidth(150);
    // Set on the value column only; the name column keeps its default.
    value->SetCustomEditor(true);
    AInspector->ClearNodes();
    AInspector->SetColumnSizing(true);
    // Kept for when a column leaves the inspector's default look; until then it stays readable.
    for (int i = 0; i < AInspector->Columns()->Count(); ++i) {
        TTMSFNCObjectInspectorColumn* c = AInspector->Columns()->Items(i);
        c->Fill()->SetColor(clBlack);
        c->Stroke()->SetColor(TColor(0xA9A9A9));
        c->Font()->SetName("Segoe UI");
        c->TopFill()->SetKind(gfkNone);
        c->BottomFill()->SetKind(gfkNone);
        c->TopStroke()->SetColor(TColor(0xA9A9A9));
        c->BottomStroke()->SetColor(TColor(0xA9A9A9));
        c->TopFont()->SetName("Segoe UI");
        c->BottomFont()->SetName("Segoe UI");
    }
}

void TNVKIVOToolInstTObjectInspector::ShowComponent() {
    TComponent* component = Component();
    // Returning here leaves the sample rows in the Plus and TypInfo trees, as neither is rebuilt.
    if (!component) return StatusMessageSet("Failed Initilization, Component not Assigned ");
    try {
        // The object is set before the trees are rebuilt because RebuildTypInfoTree takes its
        // starting object from this inspector, whereas RebuildPlusTree asks Component.
        FOIProperties.Get()->SetObject(component);
        FOIEvents.Get()->SetObject(component);
        RebuildPlusTree();
        RebuildTypInfoTree();
        // The status bar shows plain text: the display path without its mark-up.
        StatusMessageSet("Inspecting " + MarkupToPlainText(ToolInfo()->RefComp()->AppCompDisplayPath()));
    } catch (const Exception& E) {
        StatusMessageSet("Failed Initilization " + E.Message);
    }
}

// [SECTION] Inspector events

void TNVKIVOToolInstTObjectInspector::OIReadProperty(TObject*, TObject*, PPropInfo, const std::string&, TTypeKind,
                                                     bool& ACanRead) {
    // Declares every property readable, whatever its kind.
    ACanRead = true;
}

void TNVKIVOToolInstTObjectInspector::OIReadPropertyValue(TObject*, TObject*, PPropInfo, const std::string&, TTypeKind,
                                                          std::string&, bool& ACanRead) {
    // The value text is left as it was passed in; only the permission to read is given.
    ACanRead = true;
}

// A handler shows as its object's class name, a full stop and the handler's name.
void TNVKIVOToolInstTObjectInspector::OIEventValue(TObject*, TObject*, PPropInfo, const std::string& AName, TTypeKind AKind,
                                                   std::string& AValue, bool&) {
    if (AKind == tkProcedure) {
        AValue = "Procedure";
        return;
    }
    // For other kinds the text stays as it was passed in.
    if (AKind != tkMethod) return;
    try {
        TComponent* component = Component();
        // Caught by the handler below, so a missing component shows as "RTTI Failed", just like a
        // failed read.
        if (!component) throw EPropertyError("no component");
        const TMethod method = GetMethodProp(component, AName);
        // No object behind the event means no handler, shown as "-".
        if (!method.Data) {
            AValue = "-";
            return;
        }
        // A handler Button1Click on a TForm1 shows as "TForm1.Button1Click". If the method is
        // unassigned or has no name, the object's class is still shown, as "TForm1.-".
        AValue = method.Data->ClassName() + "." + (method.Assigned() && !method.Name.empty() ? method.Name : std::string("-"));
    } catch (const std::exception&) {
        AValue = "RTTI Failed";
    }
}

// Decides what opening an object property does, in three steps: go to the object if the navigation
// tree has it, else expand its row, else let the inspector open its editor. Anything that is not
// an object property, or whose value cannot be read, leaves ACanOpen as the inspector passed it.
void TNVKIVOToolInstTObjectInspector::OIBeforeOpenObjectEditor(TObject*, TObject* AObject, PPropInfo AProp,
                                                               const std::string&, bool& ACanOpen) {
    if (!AProp || AProp->Kind() != tkClass || !AObject) return;
    TObject* value = nullptr;
    try {
        value = GetObjectProp(AObject, AProp->Name);
    } catch (const std::exception&) {
        return;
    }
    if (value && ProxyHashInTree(value->GetHashCode())) {
        ProxySwitchToHash(value->GetHashCode());
        ACanOpen = false;
        return;
    }
    // The event does not hand over a row, so the one last entered by the mouse is taken as the row
    // being opened.
    if (FPropNode && FPropNode->HasChildren()) {
        FPropNode->Expand();
        ACanOpen = false;
        return;
    }
    // Reached also when the property is empty, provided the row under the mouse has no children.
    ACanOpen = true;
}

void TNVKIVOToolInstTObjectInspector::OINodeMouseEnter(TObject*, TTMSFNCObjectInspectorNode* ANode) { FPropNode = ANode; }

// Remembered for InspectClick, whose menu event does not say which row was meant. RebuildPlusTree
// resets it.
void TNVKIVOToolInstTObjectInspector::PlusNodeMouseEnter(TObject*, TTMSFNCTreeViewNode* ANode) { FPlusTreeNodeLast = ANode; }

// [SECTION] Tool bar actions

void TNVKIVOToolInstTObjectInspector::ReloadClick(TObject*) {
    TComponent* component = Component();
    // A component in the middle of its destruction still has an address but is treated as gone, so
    // its properties are not read again.
    if (!component || component->IsDestroying()) return StatusMessageSet(" Component is no longer available");
    if (TNVKIVOFNCOIHelper* oi = FOIProperties.Get()) oi->RebuildList();
    if (TTMSFNCObjectInspector* oi = FOIEvents.Get()) oi->RebuildList();
    RebuildPlusTree();
}

// Records two steps in the session: the component written as text, then the settings of the Plus
// tree as a stream.
void TNVKIVOToolInstTObjectInspector::ExportClick(TObject*) {
    TComponent* component = Component();
    TNVSSession* session = Session();
    if (!component || !session) return StatusMessageSet(" Component is no longer available");
    const std::string name = ToolInfo()->RefComp()->AppCompDisplayName();
    auto text = std::make_unique<TNVSSessionCompExport>("Component " + name + " exported to text", true);
    text->SetTxtExport(WriteComponentToText(component));
    session->StepAdd(std::move(text));

    TMemoryStream stream;
    FTVPlus.Get()->SaveSettingsToStream(&stream);
    // Writing leaves the position at the end of the stream; without this the session would start
    // reading there and find nothing.
    stream.SetPosition(0);
    auto tree = std::make_unique<TNVSSessionStepInfoTree>("Export Plus : " + name, "json");
    // The stream is added under the header of the new step. This has to happen before StepAdd,
    // because the step is moved away there and tree is empty afterwards.
    session->AddInfoStream(&stream, tree->InfoStreamHeader());
    session->StepAdd(std::move(tree));
}

void TNVKIVOToolInstTObjectInspector::ChangesClick(TObject*) {
    // Made at the first click and kept, so later clicks reuse the same list. It gets a function
    // for the repository and so asks for the current one each time.
    if (!FChanges) FChanges = std::make_unique<TNVKIVOChangesList>(Owner(), [this] { return SR(); }, StatusMessageProc());
    FChanges->Show();
}

// [SECTION] Unit

// The unit also hands the data tools the Object Plus descriptor for the fields they gather.
const TUnitInit VCL_NVKIVO_TI_ObjectInspector_Unit = {
    "VCL.NVKIVO.TI.ObjectInspector",
    [] {
        // Registered for TObject by the transform's constructor, the base of the component
        // classes.
        PluginRegistry()->AddTransform(std::make_unique<TNVKIVOTxTObject>());
        // Installs a factory that makes a fresh descriptor for each item it is given and passes
        // ownership to the caller. The unit's second function removes it again, so the data tools
        // hold no function of this unit after it has shut down.
        DataSetFieldToolSet([](TNVSupportRepoCompRef* AItem) -> std::unique_ptr<TNVSInspectToolBase> {
            return std::make_unique<TNVKIVOInspTObject>(AItem);
        });
    },
    [] { DataSetFieldToolSet(nullptr); },
};
