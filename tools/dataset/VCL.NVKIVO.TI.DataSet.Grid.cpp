/*
 * Implements two transforms and one inspector tool for data sets. The plain transform attaches the
 * grid tool first, then gathers the child items that wrap fields under one label in field order,
 * asking a replaceable factory for a tool for each. The engine transform only adds count labels.
 * The tool instance builds its page in InitToolInstance, points the grid and the navigator's bind
 * source at the same data set, and from then on follows the state-change event of the grid's data
 * source. Its destructor unbinds that event before it releases the grid.
 */
#include "VCL.NVKIVO.TI.DataSet.Grid.h"

#include <vector>

#include "VCL.NVKIVO.TI.DataSet.DataGrid.h"
#include "VCL.NVKIVO.TI.DataSet.Support.h"
#include "data/BindNavigator.h"
#include "data/FDDataSet.h"
#include "rtl/SysUtils.h"

// [SECTION] State names and the field tool
// [SECTION] Transforms
// [SECTION] Tool

using namespace nvkivo_dataset;

KIVO_IMPLEMENT_CLASS(TNVKIVOTxTDataSet, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVKIVOTxTFDDataSet, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVKIVOInspTDataSetGrid, "VCL.NVKIVO.TI.DataSet")
KIVO_IMPLEMENT_CLASS(TNVKIVOToolInstTDataSetGrid, "VCL.NVKIVO.TI.DataSet")

namespace {

// The factory is constructed on the first call, so a unit that installs one during its own
// initialization does not depend on the order in which source files are initialized.
TNVKIVOFieldToolFactory& FieldToolFactory() {
    static TNVKIVOFieldToolFactory factory;
    return factory;
}
}  // namespace

// [SECTION] State names and the field tool

const std::array<const char*, 13> DataSetStateNames = {
    "Not active", "Browsing", "Editing",    "Inserting",  "Set Key",    "Calc Fields",   "Filter",
    "New Value",  "Old Value", "Curr Value", "Block Read", "Internal Calc", "Opening"};

// The cast gives an unsigned index, so one comparison guards the array: value 1 gives "Browsing",
// while 13 or more gives an empty string.
std::string DataSetStateName(TDataSetState AState) {
    const auto i = static_cast<size_t>(AState);
    return i < DataSetStateNames.size() ? DataSetStateNames[i] : std::string();
}

// Because the old factory is returned, a caller can put it back later. Passing an empty function
// switches field tools off, since FieldToolAdd tests for that.
TNVKIVOFieldToolFactory DataSetFieldToolSet(TNVKIVOFieldToolFactory AFactory) {
    TNVKIVOFieldToolFactory previous = std::move(FieldToolFactory());
    FieldToolFactory() = std::move(AFactory);
    return previous;
}

// [SECTION] Transforms

TNVKIVOTxTDataSet::TNVKIVOTxTDataSet() : TNVKIVOPluginTransform(TDataSet::ClassInfo()) {}

// FDS is set only for the duration of this call, and LabelFields relies on it. The grid tool is
// attached outside the try block, so it stays even when gathering the fields fails.
void TNVKIVOTxTDataSet::DoTransform() {
    FDS = dynamic_cast<TDataSet*>(FRepoComponent->AppComponent());
    if (!FDS) return;
    Log("TDataset found, adding grid to inspector");
    FRepoComponent->ToolAdd(std::make_unique<TNVKIVOInspTDataSetGrid>(FRepoComponent));
    try {
        LabelFields();
        Log("Fields Transformed");
    } catch (const std::exception&) {
        Log("failed in transform TDataSet");
    }
    FDS = nullptr;
}

// The new tool is compared by class with those the item already has; on a match it is simply freed
// when the function returns.
void TNVKIVOTxTDataSet::FieldToolAdd(TNVSupportRepoCompRef* AItem) {
    const TNVKIVOFieldToolFactory& factory = FieldToolFactory();
    if (!factory) return;
    std::unique_ptr<TNVSInspectToolBase> tool = factory(AItem);
    if (!tool) return;
    // The object transform may have given the field its Object Plus already; one page is enough.
    for (TNVSInspectToolBase* present : AItem->Tools())
        if (present->ClassType() == tool->ClassType()) return;
    AItem->ToolAdd(std::move(tool));
}

// Each field item goes into the slot of its field index, which restores field order whatever order
// the children had. With three fields and child items for indexes 2 and 0, slots 2 and 0 are
// filled, found is 2, and an item is created for index 1.
void TNVKIVOTxTDataSet::LabelFields() {
    TFields* fields = FDS->Fields();
    const int count = fields->Count();
    if (count == 0) return;
    TNVSRepoLabel* label = AddRepoLabel("Fields(" + IntToStr(count) + ")");
    std::vector<TNVSupportRepoCompRef*> slots(static_cast<size_t>(count), nullptr);
    int found = 0;
    std::vector<TNVSupportRepoCompRef*>& children = FRepoComponent->ItemList();
    // Walking backwards keeps the positions still to be visited valid when an item is erased.
    for (int i = static_cast<int>(children.size()) - 1; i >= 0; --i) {
        TNVSupportRepoCompRef* child = children[static_cast<size_t>(i)];
        auto* field = dynamic_cast<TField*>(child->AppComponent());
        if (!field) continue;
        children.erase(children.begin() + i);  // moved under the label, not freed
        FieldToolAdd(child);
        const int index = field->Index();
        // A slot is filled once only, so found counts distinct indexes and equals count exactly
        // when no slot is empty. A second item with the same index goes to the label's list
        // instead.
        if (index >= 0 && index < count && !slots[static_cast<size_t>(index)]) {
            slots[static_cast<size_t>(index)] = child;
            ++found;
        } else {
            label->ItemList().push_back(child);  // a field of another data set: kept, after ours
        }
    }
    if (found != count) {
        for (int i = 0; i < count; ++i) {
            if (slots[static_cast<size_t>(i)]) {
                Log("Assigned");
                continue;
            }
            Log("Not Assigned");
            auto item = std::make_unique<TNVSupportRepoCompRef>(fields->Fields(i));
            FieldToolAdd(item.get());
            TNVSupportRepoCompRef* added = item.get();  // the root's dictionary owns it once added
            // The slot is set only if the root accepts the item. Otherwise it stays null and is
            // left out of the ordered list.
            if (FRepoRoot && FRepoRoot->AddFolderChild(std::move(item))) slots[static_cast<size_t>(i)] = added;
        }
    }
    std::vector<TNVSupportRepoCompRef*> ordered;
    for (TNVSupportRepoCompRef* slot : slots)
        if (slot) ordered.push_back(slot);
    // The label may already hold the items that found no slot, so the ordered ones are inserted in
    // front of them.
    std::vector<TNVSupportRepoCompRef*>& items = label->ItemList();
    items.insert(items.begin(), ordered.begin(), ordered.end());
    Log("Field count = " + IntToStr(label->ItemCount()));
}

TNVKIVOTxTFDDataSet::TNVKIVOTxTFDDataSet() : TNVKIVOPluginTransform(TFDDataSet::ClassInfo()) {}

// An empty collection gets no label. Both counts share one try block, so an exception while
// reading the indexes also skips the aggregates.
void TNVKIVOTxTFDDataSet::DoTransform() {
    FDS = dynamic_cast<TFDDataSet*>(FRepoComponent->AppComponent());
    if (!FDS) return;
    try {
        if (const int n = FDS->Indexes()->Count(); n > 0) AddRepoLabel("Indexes (" + IntToStr(n) + ")");
        Log("Indexes Transformed");
        if (const int n = FDS->Aggregates()->Count(); n > 0) AddRepoLabel("Aggregates (" + IntToStr(n) + ")");
        Log("Aggregates Transformed");
    } catch (const std::exception&) {
        Log("failed in transform TFDDataSet");
    }
    FDS = nullptr;
}

// [SECTION] Tool

std::unique_ptr<TNVKIVOPluginToolInstance> TNVKIVOInspTDataSetGrid::InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) {
    return TNVCVToolInstance::Create<TNVKIVOToolInstTDataSetGrid>(this, AInspectorCVInfo);
}

TNVKIVOToolInstTDataSetGrid::~TNVKIVOToolInstTDataSetGrid() {
    // The data source outlives this tool (the window owns it): it must not call back into it.
    if (FDG)
        if (TDataSource* source = FDG->DataSource()) source->OnStateChange = TNotifyEvent();
    // The grid goes last because the data source is reached through it.
    FDG.reset();
}

// The component is looked up on each call instead of being stored, so callers must accept null.
TDataSet* TNVKIVOToolInstTDataSetGrid::Target() const {
    TNVSInspectToolBase* info = ToolInfo();
    return info ? dynamic_cast<TDataSet*>(info->AppComponent()) : nullptr;
}

void TNVKIVOToolInstTDataSetGrid::InitToolInstance() {
    TNVCVToolPageStatusMessage status = StatusMessageProc();
    ToolBar()->NewButton("Open DS", Handler(this, &TNVKIVOToolInstTDataSetGrid::OpenDSClick, "OpenDSClick"));
    ToolBar()->HelpLinkSet(SentroHelpLink("/sentro/inspectors/dataset-grid.html"));
    auto* navigator = new TBindNavigator(Owner());
    FNavigator = navigator;
    ToolBar()->AddCustomControl(navigator, 0);
    FDG = std::make_unique<TNVCVDataGrid>(ToolArea(), status);
    auto* bindSource = new TBindSourceDB(Owner());
    FBindSource = bindSource;

    TDataSet* dataSet = Target();
    // The grid and the bind source get the same data set, so moving with the navigator moves the
    // record shown in the grid.
    FDG->AssignGrid(dataSet);
    bindSource->SetDataSet(dataSet);
    navigator->SetDataSource(bindSource);
    if (TDataSource* source = FDG->DataSource())
        source->OnStateChange.Bind([this](TObject*) { StateShow(); });
    // The handler is bound after the data set is assigned, so the state at that moment has to be
    // shown by hand once.
    StateShow();
}

void TNVKIVOToolInstTDataSetGrid::StateShow() {
    if (!FDG) return;
    if (TDataSource* source = FDG->DataSource()) StatusMessageSet(DataSetStateName(source->State()));
}

void TNVKIVOToolInstTDataSetGrid::OpenDSClick(TObject*) {
    // An error while opening goes to the application's exception handling, as any click's does.
    if (TDataSet* dataSet = Target()) dataSet->SetActive(true);
}
