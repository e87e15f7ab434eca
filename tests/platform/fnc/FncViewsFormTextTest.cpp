// A form-file text with a tree view, a table view and mark-up texts: read into the real controls,
// shown, written back to text and to JSON, and read back equal.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <memory>

#include "FncTestSupport.h"
#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCPersistence.h"
#include "fnc/TMSFNCTableView.h"
#include "fnc/TMSFNCTreeView.h"
#include "rtl/Streaming.h"

namespace {

// Nodes nest three levels deep: KIVO.VCL holds frmKIVOVCL and dmKIVO, and frmKIVOVCL holds the
// button and the timer, five in all. The values of a node follow the order of the columns, the
// second of which is hidden. The table's second item names StepText as its detail control before
// that object appears in the text, so the reference can be resolved only after the object has been
// read. The texts include mark-up, a backslash and braces, which must survive the round trip
// unchanged.
const char* const kFormText = R"(object FncTestForm: TForm
  Left = 0
  Top = 0
  Caption = 'UI pack controls'
  ClientHeight = 420
  ClientWidth = 760
  Color = clWhite
  object TreeView1: TTMSFNCTreeView
    Left = 8
    Top = 8
    Width = 360
    Height = 330
    Columns = <
      item
        Filtering.DropDownWidth = 220
        Filtering.Enabled = True
        Text = 'Components to Inspect'
        Width = 220
      end
      item
        Text = 'Component path'
        Visible = False
      end>
    Interaction.ClipboardMode = tcmTextOnly
    Interaction.ColumnSizing = True
    Nodes = <
      item
        DBKey = '65536'
        Expanded = True
        Nodes = <
          item
            DBKey = '65540'
            Expanded = True
            Nodes = <
              item
                DBKey = '65541'
                Values = <
                  item
                    Text = 'btnShow'
                  end
                  item
                    Text = 'frmKIVOVCL\btnShow'
                  end>
              end
              item
                DBKey = '65542'
                Values = <
                  item
                    Text = '<FONT color="#800000">TTimer</FONT>'
                  end
                  item
                    Text = 'frmKIVOVCL\}TTimer{'
                  end>
              end>
            Values = <
              item
                Text = 'frmKIVOVCL'
              end
              item
                Text = 'frmKIVOVCL'
              end>
          end
          item
            DBKey = '65550'
            Values = <
              item
                Text = 'dmKIVO'
              end
              item
                Text = 'dmKIVO'
              end>
          end>
        Values = <
          item
            Text = 'KIVO.VCL'
          end>
      end>
    NodesAppearance.SelectionArea = tsaFromText
    TabOrder = 0
  end
  object TableView1: TTMSFNCTableView
    Left = 376
    Top = 8
    Width = 376
    Height = 330
    Header.Text = 'Session'
    Interaction.AnimationFactor = 1.000000000000000000
    Interaction.ShowFilterButton = True
    Items = <
      item
        Text = 'Session Started'
      end
      item
        DetailControl = StepText
        Text = 'A long step <B>with a detail</B>'
      end>
    TabOrder = 1
    VerticalScrollBarAlwaysVisible = True
    object StepText: TTMSFNCHTMLText
      Left = 0
      Top = 0
      Width = 100
      Height = 40
      Text = 'The <B>full</B> text of the step'
      Visible = False
    end
  end
  object Caption1: TTMSFNCHTMLText
    Left = 0
    Top = 380
    Width = 760
    Height = 40
    Align = alBottom
    HorizontalTextAlign = gtaTrailing
    Text = '<FONT color="#FF0000">Before Image </FONT><B>and after</B>'
  end
end
)";

// The settings as one string. The stream's memory has no terminating zero to rely on, so the
// length is passed along with the pointer.
std::string Json(TTMSFNCCustomControl* AControl) {
    TMemoryStream stream;
    AControl->SaveSettingsToStream(&stream);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// The counterpart of Json: puts the text into a memory stream and lets the control read it. The
// position is not set back after writing, so the reading must not depend on it.
void LoadJson(TTMSFNCCustomControl* AControl, const std::string& AJson) {
    TMemoryStream stream;
    stream.WriteBuffer(AJson.data(), static_cast<int64_t>(AJson.size()));
    AControl->LoadSettingsFromStream(&stream);
}

}  // namespace

TEST(FncFormText, FormWithThePackControlsReadsShowsAndWritesBack) {
    // The root owns the form and the controls on it; the pointers taken from it below are borrowed
    // and end with it.
    std::unique_ptr<TComponent> root(CreateComponentFromText(kFormText, nullptr));
    auto* form = dynamic_cast<TForm*>(root.get());
    ASSERT_NE(form, nullptr);
    auto* tree = Find<TTMSFNCTreeView>(form, "TreeView1");
    auto* table = Find<TTMSFNCTableView>(form, "TableView1");
    auto* stepText = Find<TTMSFNCHTMLText>(form, "StepText");
    auto* caption = Find<TTMSFNCHTMLText>(form, "Caption1");
    // Stops here if a name or a type does not match, since the checks that follow use all four
    // pointers.
    ASSERT_TRUE(tree && table && stepText && caption);

    ASSERT_EQ(tree->Columns()->Count(), 2);
    EXPECT_EQ(tree->Columns()->Items(0)->Filtering()->DropDownWidth(), 220);
    EXPECT_FALSE(tree->Columns()->Items(1)->Visible());
    // Counts nodes at every depth, not just the one at the top: 1 + 2 + 2.
    EXPECT_EQ(tree->TotalNodeCount(), 5);
    TTMSFNCTreeViewNode* timer = tree->FindNodeByDBKey("65542");
    ASSERT_NE(timer, nullptr);
    // Levels start at 0 with KIVO.VCL, so the timer, below frmKIVOVCL, is at 2.
    EXPECT_EQ(timer->Level(), 2);
    EXPECT_EQ(timer->Parent()->Text(0), "frmKIVOVCL");
    // Searches column 1, which is hidden, and finds the path in spite of its different case:
    // neither visibility nor case limits the search.
    EXPECT_EQ(tree->FindNodeByText(1, "FRMKIVOVCL\\}TTIMER{"), timer);
    EXPECT_TRUE(tree->IsNodeVisible(timer));  // its ancestors were read expanded
    EXPECT_EQ(tree->Interaction()->ClipboardMode(), tcmTextOnly);
    EXPECT_EQ(tree->NodesAppearance()->SelectionArea(), tsaFromText);

    ASSERT_EQ(table->Items()->Count(), 2);
    // The name from the text has become a pointer to the control that was read after the item.
    EXPECT_EQ(table->Items()->Items(1)->DetailControl(), stepText);
    EXPECT_EQ(stepText->Parent(), table);
    EXPECT_EQ(table->Header()->Text(), "Session");
    EXPECT_DOUBLE_EQ(table->Interaction()->AnimationFactor(), 1);
    EXPECT_TRUE(table->VerticalScrollBarAlwaysVisible());
    EXPECT_EQ(caption->HorizontalTextAlign(), gtaTrailing);
    EXPECT_EQ(caption->Align(), alBottom);

    form->Show();
    tree->SelectNode(timer);
    // Item 1 is the one with a detail control. Showing it must succeed here, because the
    // visibility of StepText is checked further down.
    ASSERT_TRUE(table->ShowDetailControl(1));
    TBitmap shot;
    shot.SetImage(GrabControl(form));
    shot.SaveToFile(TestOutputDir() + "/fnc-form-text.png");
    const QImage image = GrabControl(caption);
    EXPECT_GT(CountPixels(image, image.rect(), IsStrongRed), 30);
    // The red words are in the caption, but none of their pixels lie in the left 300 of its 760:
    // the text is set against the trailing edge. The count above makes sure that red was painted
    // at all, without which this check would pass on an empty picture.
    EXPECT_EQ(CountPixels(image, QRect(0, 0, 300, image.height()), IsStrongRed), 0);  // trailing edge
    EXPECT_TRUE(stepText->Widget()->isVisible());

    // Written back to text and read again: the same text.
    table->HideDetailControl();
    form->Hide();
    const std::string written = WriteComponentToText(form);
    EXPECT_NE(written.find("DetailControl = StepText"), std::string::npos) << written;
    // Eight spaces of indent pick out a column's width; the controls' own Width lines have four or
    // six. The column must be written with the 220 it was given, whatever width it has on screen.
    EXPECT_NE(written.find("        Width = 220\r\n"), std::string::npos) << written;  // not the stretched width
    EXPECT_NE(written.find("Text = '<FONT color=\"#800000\">TTimer</FONT>'"), std::string::npos) << written;
    std::unique_ptr<TComponent> again(CreateComponentFromText(written, nullptr));
    // Compares the second writing with the first, not with the text at the top, so differences in
    // order or in defaults left out do not matter as long as the result is stable.
    EXPECT_EQ(WriteComponentToText(again.get()), written);

    // Each control's JSON loads into its twin of the second form (emptied first) and reads the same.
    auto* tree2 = Find<TTMSFNCTreeView>(again.get(), "TreeView1");
    auto* table2 = Find<TTMSFNCTableView>(again.get(), "TableView1");
    auto* caption2 = Find<TTMSFNCHTMLText>(again.get(), "Caption1");
    ASSERT_TRUE(tree2 && table2 && caption2);
    // Emptied so that what the second form holds after loading can have come only from the JSON.
    // Without this an ineffective load would go unnoticed, as both forms were read from equal
    // texts.
    tree2->ClearNodes();
    tree2->ClearColumns();
    table2->Items()->Clear();
    caption2->SetText("changed");
    // Taken from the first form before anything is loaded, to compare both the input and the
    // result against the same strings.
    const std::string treeJson = Json(tree), tableJson = Json(table), captionJson = Json(caption);
    LoadJson(tree2, treeJson);
    LoadJson(table2, tableJson);
    LoadJson(caption2, captionJson);
    EXPECT_EQ(Json(tree2), treeJson);
    EXPECT_EQ(Json(table2), tableJson);
    EXPECT_EQ(Json(caption2), captionJson);
    // The reference must lead to the StepText of the second form. Pointing to the first form's
    // control would leave the table with a control owned by another form.
    EXPECT_EQ(table2->Items()->Items(1)->DetailControl(), again->FindComponent("StepText"));
    EXPECT_EQ(tree2->FindNodeByDBKey("65542")->Text(0), "<FONT color=\"#800000\">TTimer</FONT>");
}
