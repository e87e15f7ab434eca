// The DataSet grid tool and its transforms on every kind of data set: the grid page, the fields
// gathered under their label in field order with their Object Plus descriptor, the labels of
// indexes and aggregates, and the state names that follow the data set.
#include "DataToolsFixture.h"
#include "vcl/Application.h"

namespace tools_test {
namespace {

class DataSetGridToolTest : public DataToolsFixture {
protected:
    static TNVSRepoLabel* LabelOf(TNVSupportRepoCompRef* AItem, const std::string& AText) {
        for (TNVSRepoLabel* label : AItem->Labels())
            if (label->Text1() == AText) return label;
        return nullptr;
    }
    static std::vector<std::string> Labels(TNVSupportRepoCompRef* AItem) {
        std::vector<std::string> texts;
        for (TNVSRepoLabel* label : AItem->Labels()) texts.push_back(label->Text1());
        return texts;
    }
    static std::vector<TComponent*> Components(TNVSRepoBase* ANode) {
        std::vector<TComponent*> list;
        for (TNVSupportRepoCompRef* item : ANode->Items()) list.push_back(item->AppComponent());
        return list;
    }
    static bool HasTool(TNVSupportRepoCompRef* AItem, TClass AClass) {
        for (TNVSInspectToolBase* tool : AItem->Tools())
            if (tool->ClassType() == AClass) return true;
        return false;
    }
};

TEST_F(DataSetGridToolTest, EveryKindOfDataSetGetsTheGridAndItsFieldsUnderALabel) {
    // Fields that are children of their data set in another order than their indexes.
    Get<TField>("FDMemTableAmount")->SetIndex(0);
    BuildInspector();
    const std::vector<std::string> log = TakeLog();
    for (const char* name : {"FDMemTable", "FDQuerySales", "FDQueryOrderLines", "ClientDataSetSalesInfo"})
        EXPECT_TRUE(HasTool(ItemOf(Module->FindComponent(name)), TNVKIVOInspTDataSetGrid::ClassInfo())) << name;
    EXPECT_FALSE(HasTool(ItemOf(Module->FindComponent("FDConnection")), TNVKIVOInspTDataSetGrid::ClassInfo()));

    TNVSupportRepoCompRef* memTable = ItemOf(Get<TComponent>("FDMemTable"));
    TNVSRepoLabel* fields = LabelOf(memTable, "Fields(3)");
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(Components(fields), (std::vector<TComponent*>{Module->FindComponent("FDMemTableAmount"),
                                                            Module->FindComponent("FDMemTableYear"),
                                                            Module->FindComponent("FDMemTableMonth")}));
    for (TNVSupportRepoCompRef* field : fields->Items()) {
        EXPECT_TRUE(HasTool(field, TTestObjectPlus::ClassInfo()));
        EXPECT_EQ(field->ToolCount(), 1);
    }
    EXPECT_TRUE(Components(memTable).empty());  // moved, not copied
    EXPECT_EQ(Labels(memTable), std::vector<std::string>{"Fields(3)"});  // no indexes, no aggregates
    EXPECT_EQ(Labels(ItemOf(Module->FindComponent("ClientDataSetSalesInfo"))), std::vector<std::string>{"Fields(3)"});
    // Closed, without persistent fields: no field label; its index and aggregate counted.
    EXPECT_EQ(Labels(ItemOf(Module->FindComponent("FDQueryOrderLines"))),
              (std::vector<std::string>{"Indexes (1)", "Aggregates (1)"}));

    // Five data sets: the four above and the module's own unnamed query, open with its three
    // default fields, from which it copied the memory table.
    EXPECT_EQ(Count(log, "TDataset found, adding grid to inspector"), 5);
    EXPECT_EQ(Count(log, "Fields Transformed"), 5);
    EXPECT_EQ(Count(log, "Field count = 3"), 3);
    EXPECT_EQ(Count(log, "Indexes Transformed"), 4);  // the engine's data sets only
    EXPECT_EQ(Count(log, "Aggregates Transformed"), 4);
    EXPECT_EQ(Count(log, "Not Assigned"), 3);
}

TEST_F(DataSetGridToolTest, DefaultFieldsGetItemsOfTheirOwn) {
    auto* sales = Get<TFDQuery>("FDQuerySales");
    sales->Open();  // default fields, which are no components of the data module
    BuildInspector();
    const std::vector<std::string> log = TakeLog();
    TNVSRepoLabel* fields = LabelOf(ItemOf(sales), "Fields(3)");
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(fields->ItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fields->Items()[size_t(i)]->AppComponent(), sales->Fields()->Fields(i));
        EXPECT_NE(ItemOf(sales->Fields()->Fields(i)), nullptr);  // known to the root by its hash code
        EXPECT_TRUE(HasTool(fields->Items()[size_t(i)], TTestObjectPlus::ClassInfo()));
    }
    EXPECT_EQ(Count(log, "Not Assigned"), 6);  // with the module's own open query's three
    EXPECT_EQ(Count(log, "Assigned"), 0);
}

TEST_F(DataSetGridToolTest, ThePageShowsTheRecordsAndTheStateOfTheDataSet) {
    BuildInspector();
    auto* sales = Get<TFDQuery>("FDQuerySales");
    auto* tool = OpenTool<TNVKIVOToolInstTDataSetGrid>(sales);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->DisplayName(), "DataSet Grid");
    EXPECT_EQ(tool->StatusMessage(), "Not active");
    EXPECT_EQ(tool->ToolBar()->HelpButton()->DataString(), SentroHelpLink("/sentro/inspectors/dataset-grid.html"));
    EXPECT_EQ(tool->Navigator()->Parent(), tool->ToolBar());

    tool->ToolBar()->ButtonByName("Open DS")->Click();
    EXPECT_TRUE(sales->Active());
    EXPECT_EQ(tool->StatusMessage(), "Browsing");
    EXPECT_EQ(tool->DataGrid()->Grid()->RowCount(), 37);
    tool->Navigator()->BtnClick(nbEdit);
    EXPECT_EQ(tool->StatusMessage(), "Editing");
    tool->Navigator()->BtnClick(nbCancel);
    EXPECT_EQ(tool->StatusMessage(), "Browsing");
    tool->Navigator()->BtnClick(nbInsert);
    EXPECT_EQ(tool->StatusMessage(), "Inserting");
    tool->Navigator()->BtnClick(nbCancel);
    sales->Close();
    EXPECT_EQ(tool->StatusMessage(), "Not active");
    EXPECT_EQ(tool->DataGrid()->Grid()->RowCount(), 1);
}

TEST_F(DataSetGridToolTest, MemoryTableAndClientDataSetPages) {
    BuildInspector();
    auto* memTool = OpenTool<TNVKIVOToolInstTDataSetGrid>(Get<TComponent>("FDMemTable"));
    ASSERT_NE(memTool, nullptr);
    EXPECT_EQ(memTool->StatusMessage(), "Browsing");
    EXPECT_EQ(memTool->DataGrid()->Grid()->RowCount(), 25);  // 2018 and 2019
    Shot("tools-dataset-grid-memtable");

    // The memory table's rows exported as the tour does.
    DialogPath = TempDir + "/memtable.csv";
    memTool->DataGrid()->ExportTo(gefCSV);
    ASSERT_TRUE(RunUntil([&] { return memTool->StatusMessage() == "Exported @ " + DialogPath; }));
    std::string out;
    ASSERT_EQ(Run("python3 -c 'import csv,sys; r=list(csv.reader(open(sys.argv[1],encoding=\"utf-8-sig\"))); "
                  "print(len(r), r[0][:2], r[-1][:2])' " + DialogPath, &out), 0);
    EXPECT_EQ(out, "24 ['2018', '1'] ['2019', '12']\n");

    auto* cdsTool = OpenTool<TNVKIVOToolInstTDataSetGrid>(Get<TComponent>("ClientDataSetSalesInfo"));
    ASSERT_NE(cdsTool, nullptr);
    EXPECT_EQ(cdsTool->StatusMessage(), "Browsing");
    EXPECT_EQ(cdsTool->DataGrid()->Grid()->RowCount(), 13);  // 2021
    EXPECT_EQ(cdsTool->DataGrid()->Grid()->Cells(1, 1), "2021");
}

TEST_F(DataSetGridToolTest, AFailingOpenReachesTheApplicationAndKeepsTheState) {
    auto* sales = Get<TFDQuery>("FDQuerySales");
    sales->SQL()->SetText("select * from NoSuchTable");
    BuildInspector();
    auto* tool = OpenTool<TNVKIVOToolInstTDataSetGrid>(sales);
    std::vector<std::string> shown;
    Application->ShowExceptionHook = [&](const std::string& AMsg) { shown.push_back(AMsg); };
    // As the platform dispatches a user's click.
    SafeDispatch(nullptr, [&] { tool->ToolBar()->ButtonByName("Open DS")->Click(); });
    Application->ShowExceptionHook = nullptr;
    EXPECT_EQ(shown, std::vector<std::string>{"no such table: NoSuchTable"});
    EXPECT_EQ(tool->StatusMessage(), "Not active");
}

TEST(DataSetStateNamesTest, OneNamePerState) {
    EXPECT_EQ(DataSetStateName(dsInactive), "Not active");
    EXPECT_EQ(DataSetStateName(dsCurValue), "Curr Value");
    EXPECT_EQ(DataSetStateName(dsOpening), "Opening");
    EXPECT_EQ(DataSetStateNames.size(), size_t(dsOpening) + 1);
}

}  // namespace
}  // namespace tools_test
