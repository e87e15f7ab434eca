// The tree view's settings persistence: the record JSON form carries the columns, every node's
// texts and the nesting, and loads back into another tree view (the session viewer's detail tree).
#include <gtest/gtest.h>

#include <QTreeView>

#include "TreeViewFixture.h"
#include "fnc/TMSFNCJSONReader.h"
#include "fnc/TMSFNCPersistence.h"
#include "rtl/Streams.h"

namespace {

// Saves a tree view's settings as JSON, loads them into a second tree view and compares the two.
// SaveToJson and LoadFromJson pass the text through a memory stream, and Describe flattens nodes
// to one string, so that a whole tree can be compared at once. TreePersistence fills Tree with
// markup, checks and nesting and leaves Other as the target under its own name. Damaged input must
// raise an exception and leave the nodes already loaded untouched.
std::string SaveToJson(TTMSFNCTreeView* ATree) {
    TMemoryStream stream;
    ATree->SaveSettingsToStream(&stream);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

void LoadFromJson(TTMSFNCTreeView* ATree, const std::string& AJson) {
    TMemoryStream stream;
    // Writing leaves the stream positioned at its end and nothing rewinds it here, so the load has
    // to read the stream from its beginning by itself.
    stream.WriteBuffer(AJson.data(), static_cast<int64_t>(AJson.size()));
    ATree->LoadSettingsFromStream(&stream);
}

// "text0|text1" per node, children in brackets, in display order.
std::string Describe(const TTMSFNCTreeViewNodes* ANodes) {
    std::string out;
    for (int i = 0; i < ANodes->Count(); ++i) {
        const TTMSFNCTreeViewNode* n = ANodes->Items(i);
        out += (i ? " " : "") + n->Text(0) + "|" + n->Text(1);
        // Recurses only into nodes with children, so a leaf has no brackets: TagData(Tag) gives
        // "TagData|TAGDATA[Tag|TAG]".
        if (n->HasChildren()) out += "[" + Describe(n->Nodes()) + "]";
    }
    return out;
}

// Prepares a source tree whose columns and nodes differ from the defaults, since a value left at
// its default would look restored even if it had never been saved.
class TreePersistence : public TreeFixture {
protected:
    void SetUp() override {
        // Must come first: it creates Tree and the two columns that the lines below change.
        TreeFixture::SetUp();
        Tree->SetName("PlusTree");
        Tree->Columns()->Items(0)->SetText("Item");
        Tree->Columns()->Items(0)->SetWidth(220);
        Tree->Columns()->Items(0)->Filtering()->SetEnabled(true);
        Tree->Columns()->Items(1)->SetText("Detail");
        Tree->Interaction()->SetClipboardMode(tcmTextOnly);
        Build("TagData(Tag) ComponentData(Count(Button1 Label1) Index) ancestry(TControl TComponent TObject)");
        Nodes["TagData"]->SetExtended(true);
        Nodes["TagData"]->SetExpanded(true);
        // Covers quotes, markup and a non-ASCII letter given as its two UTF-8 bytes. Only the
        // first text changes; the node is still found as "Button1", and its second text stays
        // BUTTON1.
        Nodes["Button1"]->SetText(0, "<FONT color=\"#800000\">TButton</FONT>[0] \"quoted\" \xC3\xA4");
        Nodes["Label1"]->SetCheckType(1, tvntCheckBox);
        Nodes["Label1"]->SetChecked(1, true);
        Nodes["Index"]->SetDataString("data");
        Other = Make<TTMSFNCTreeView>(10, 10, 200, 200);
        Other->SetName("DetailTree");
    }
    TTMSFNCTreeView* Other = nullptr;
};

}  // namespace

TEST_F(TreePersistence, JsonCarriesColumnsTextsAndNesting) {
    const std::string json = SaveToJson(Tree);
    // rfind with position 0 can match only at the very start, so the result 0 means that the JSON
    // begins with the type.
    EXPECT_EQ(json.rfind("{\"$type\":\"TTMSFNCTreeView\",", 0), 0u) << json.substr(0, 80);
    EXPECT_NE(json.find("\"Columns\":[{\"$type\":\"TTMSFNCTreeViewColumn\",\"Filtering\":{\"$type\":"
                        "\"TTMSFNCTreeViewColumnFiltering\",\"DropDownHeight\":200,\"DropDownWidth\":150,\"Enabled\":true},"
                        "\"Name\":\"\",\"Text\":\"Item\",\"Visible\":true,\"Width\":220}"),
              std::string::npos);
    EXPECT_NE(json.find("{\"$type\":\"TTMSFNCTreeViewNodeValue\",\"Checked\":false,\"CheckType\":0,"
                        "\"Text\":\"<FONT color=\\\"#800000\\\">TButton</FONT>[0] \\\"quoted\\\" \\u00E4\"}"),
              std::string::npos);
    EXPECT_EQ(json.find('\n'), std::string::npos);

    // Into another tree, named otherwise: the same columns, texts, nesting and node state.
    LoadFromJson(Other, json);
    // The saved name must not replace the name of the control that loads it.
    EXPECT_EQ(Other->Name(), "DetailTree");
    ASSERT_EQ(Other->Columns()->Count(), 2);
    EXPECT_EQ(Other->Columns()->Items(0)->Text(), "Item");
    EXPECT_EQ(Other->Columns()->Items(0)->Width(), 220);
    EXPECT_TRUE(Other->Columns()->Items(0)->Filtering()->Enabled());
    EXPECT_EQ(Describe(Other->Nodes()), Describe(Tree->Nodes()));
    // Compared with a literal as well, so a mistake that affected both trees alike would still
    // show.
    EXPECT_EQ(Describe(Other->Nodes()),
              "TagData|TAGDATA[Tag|TAG] ComponentData|COMPONENTDATA[Count|COUNT[<FONT color=\"#800000\">TButton</FONT>[0] "
              "\"quoted\" \xC3\xA4|BUTTON1 Label1|LABEL1] Index|INDEX] ancestry|ANCESTRY[TControl|TCONTROL TComponent|TCOMPONENT "
              "TObject|TOBJECT]");
    // Nodes points into Tree only, so the nodes of Other are looked up by their saved key.
    TTMSFNCTreeViewNode* tag = Other->FindNodeByDBKey("key-TagData");
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->Extended());
    EXPECT_TRUE(tag->Expanded());
    EXPECT_TRUE(Other->IsNodeVisible(Other->FindNodeByDBKey("key-Tag")));
    EXPECT_TRUE(Other->FindNodeByDBKey("key-Label1")->Checked(1));
    EXPECT_EQ(Other->FindNodeByDBKey("key-Index")->DataString(), "data");
    EXPECT_EQ(Other->Interaction()->ClipboardMode(), tcmTextOnly);
    // Saved again, its columns and nodes read the same (name and place are the control's own).
    const std::string again = SaveToJson(Other);
    // Cuts out the text from AFrom up to, but not including, ATo, and so relies on the order in
    // which the properties are written. AFrom must occur in J, as substr throws when given npos.
    auto part = [](const std::string& J, const char* AFrom, const char* ATo) {
        const size_t from = J.find(AFrom);
        return J.substr(from, J.find(ATo, from) - from);
    };
    EXPECT_EQ(part(again, "\"Columns\":", ",\"DataBoolean\""), part(json, "\"Columns\":", ",\"DataBoolean\""));
    EXPECT_EQ(part(again, "\"Nodes\":", ",\"NodesAppearance\""), part(json, "\"Nodes\":", ",\"NodesAppearance\""));
    EXPECT_NE(again.find("\"Name\":\"DetailTree\""), std::string::npos);
}

TEST_F(TreePersistence, BrokenJsonLeavesTheTreeAsItWas) {
    LoadFromJson(Other, SaveToJson(Tree));
    // Other already holds a complete tree, so a load that cleared or partly filled it before
    // failing would show up against this text.
    const std::string before = Describe(Other->Nodes());
    const std::string json = SaveToJson(Tree);
    struct TCase {
        std::string Json;
        const char* Message;
    };
    // The replaced class name is 19 characters long. The search text includes the closing quote,
    // so it skips longer names such as TTMSFNCTreeViewNodeValue, and the quote itself stays in
    // place. The input therefore remains well-formed JSON and fails on the type alone.
    const TCase cases[] = {
        {json.substr(0, json.size() / 2), "End of JSON input reached."},
        {"{\"Columns\":[]}", "\"$type\" property not found in Object descriptor."},
        {std::string(json).replace(json.find("TTMSFNCTreeViewNode\""), 19, "TNoSuchNodeClassXYZ"), "Type \"TNoSuchNodeClassXYZ\" not found"},
        {std::string(json).replace(json.find("TTMSFNCTreeViewNode\""), 19, "TTMSFNCTreeViewColumn"),
         "Type \"TTMSFNCTreeViewColumn\" does not inherit from TTMSFNCTreeViewNode"},
    };
    for (const TCase& c : cases) {
        try {
            LoadFromJson(Other, c.Json);
            // Reached only if the load returns normally, which is a failure for each of these
            // inputs.
            ADD_FAILURE() << "loaded: " << c.Message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.Message);
        }
        EXPECT_EQ(Describe(Other->Nodes()), before) << c.Message;
    }
    // A saved empty tree empties the nodes.
    Tree->ClearNodes();
    // Loading replaces the nodes and does not add to them, so an empty list must clear Other,
    // including the rows of its view's model.
    LoadFromJson(Other, SaveToJson(Tree));
    EXPECT_EQ(Other->Nodes()->Count(), 0);
    EXPECT_EQ(qobject_cast<QTreeView*>(Other->Widget())->model()->rowCount(), 0);
}

TEST_F(TreePersistence, SettingsFileRoundTrip) {
    const std::string file = MakeTempDir("fnc-tree") + "/TTMSFNCTreeView.json";
    Tree->SaveSettingsToFile(file);
    Other->LoadSettingsFromFile(file);
    EXPECT_EQ(Describe(Other->Nodes()), Describe(Tree->Nodes()));
    // A file that does not exist raises an exception and is not treated as empty settings.
    EXPECT_THROW(Other->LoadSettingsFromFile(file + ".missing"), Exception);
}
