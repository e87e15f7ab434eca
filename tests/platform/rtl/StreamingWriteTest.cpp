// Writing form-file texts, and reading what was written.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EmbeddedFormTexts_kivo_platform_tests.h"
#include "StreamingTestClasses.h"

// A namespace-scope const has internal linkage unless declared extern. The declaration also stands
// outside the unnamed namespace, where it would denote a separate, internal variable.
extern const char* const kStrmFullText;

namespace {

class StreamingWrite : public ::testing::Test {
protected:
    // The log is one static shared by the whole process, so entries from an earlier test would
    // otherwise remain.
    void SetUp() override { StrmLoadLog().clear(); }
};

// Turns the writer's CRLF line ends into LF, so expected fragments can be written with a plain \n.
std::string Lf(std::string AText) { return StringReplaceAll(AText, "\r\n", "\n"); }

}  // namespace

// Builds a form in code and compares the whole text, which pins property order, indentation and
// nesting as well as the values.
TEST_F(StreamingWrite, WritesStoredPropertiesThatDifferFromTheirDefaults) {
    TStrmForm form(nullptr);
    form.SetName("Form1");
    form.Caption = "Hi";
    form.OnChange.Bind(&form, &TStrmForm::FormChange, "FormChange");
    // No delete follows: each component is handed the form as its owner.
    auto* panel = new TStrmWidget(&form);
    panel->SetName("Panel1");
    panel->SetParentComponent(&form);
    auto* gadget = new TStrmGadget(&form);
    gadget->SetName("Gadget1");
    new TStrmGadget(&form);  // nameless
    auto* child = new TStrmWidget(&form);
    child->SetName("Child1");
    // The form owns Child1 but the panel is its parent, and the text nests by parent: Child1
    // appears inside Panel1, not beside it.
    child->SetParentComponent(panel);
    panel->SetCaption("It's");
    panel->Count = 2;
    panel->Align = alClient;
    panel->Options = {woBorder, woShadow};
    panel->Color = clRed;
    panel->Font()->Name = "Arial";
    panel->Lines()->Add("a");
    panel->Lines()->Add("b");
    static_cast<TStrmColumn*>(panel->Columns()->Add())->Title = "Year";
    panel->SetLink(gadget);
    panel->OnClick.Bind(&form, &TStrmForm::ButtonClick, "ButtonClick");
    child->Visible = true;  // the default: not written
    // Has no colour name in the expected text, so it is written as a decimal number: 0x123456 is
    // 1193046.
    child->Color = TColor(0x123456);

    const std::string text = WriteComponentToText(&form);
    // Child1 shows the rule for defaults: Count, Font.Name and Font.Style have no Default and
    // appear although untouched, while Visible, Font.Size and Font.Color equal theirs and are
    // absent. The apostrophe in "It's" is doubled, and the nameless gadget is written with its
    // class alone.
    EXPECT_EQ(text, "object Form1: TStrmForm\r\n"
                    "  Caption = 'Hi'\r\n"
                    "  OnChange = FormChange\r\n"
                    "  object Panel1: TStrmWidget\r\n"
                    "    Caption = 'It''s'\r\n"
                    "    Count = 2\r\n"
                    "    Align = alClient\r\n"
                    "    Options = [woBorder, woShadow]\r\n"
                    "    Color = clRed\r\n"
                    "    Font.Name = 'Arial'\r\n"
                    "    Font.Style = []\r\n"
                    "    Lines.Strings = (\r\n"
                    "      'a'\r\n"
                    "      'b')\r\n"
                    "    Columns = <\r\n"
                    "      item\r\n"
                    "        Title = 'Year'\r\n"
                    "      end>\r\n"
                    "    Link = Gadget1\r\n"
                    "    OnClick = ButtonClick\r\n"
                    "    object Child1: TStrmWidget\r\n"
                    "      Count = 0\r\n"
                    "      Color = 1193046\r\n"
                    "      Font.Name = 'Tahoma'\r\n"
                    "      Font.Style = []\r\n"
                    "    end\r\n"
                    "  end\r\n"
                    "  object Gadget1: TStrmGadget\r\n"
                    "  end\r\n"
                    "  object TStrmGadget\r\n"
                    "  end\r\n"
                    "end\r\n");
    // The writing flag must not outlast the call, or later code would see a form that still seems
    // to be written.
    EXPECT_FALSE(form.ComponentState().Contains(csWriting));
}

// Reads the full text, writes it, then reads and writes again. The second text must equal the
// first byte for byte, so anything lost or reformatted on the way shows up.
TEST_F(StreamingWrite, RoundTripKeepsEveryProperty) {
    std::unique_ptr<TStrmForm> first(new TStrmForm(nullptr));
    ReadComponentFromText(kStrmFullText, first.get());
    const std::string written = WriteComponentToText(first.get());

    // Fragments carry their indentation and line ends, so a match also proves the nesting level.
    // They are searched for one by one, so a failure names the property concerned.
    for (const char* expected : {
             "    Caption = 'Panel'#13#10'second line'\n",
             "    Stamp = 45000.5\n",
             "    Active = True\n",
             "    Visible = False\n",
             "    Font.Color = 16744448\n",
             "    Lines.Strings = (\n      'first'\n      'it''s second'\n      '')\n",
             "    Columns = <\n      item\n        Title = 'Year'\n        Width = 80\n        Link = Gadget1\n      end\n"
             "      item\n        Title = 'Month'\n      end>\n",
             "    Blob = {\n      0102FF00}\n",
             "    Extra = (\n      1\n      -2\n      3)\n",
             "      Caption = 'Caf'#233' '#8364' '#55357#56832' and more'\n",
             "      Count = -1\n",
             "      Link = Owner\n",
             "  object TStrmGadget\n  end\n",
         })
        EXPECT_NE(Lf(written).find(expected), std::string::npos) << expected << "\nin:\n" << written;

    // There is no prepared root here: the class named in the first line of the text decides what
    // is created.
    std::unique_ptr<TComponent> second(CreateComponentFromText(written, nullptr));
    EXPECT_EQ(WriteComponentToText(second.get()), written);
    auto* button = dynamic_cast<TStrmWidget*>(second->FindComponent("Button1"));
    ASSERT_NE(button, nullptr);
    // Characters beyond ASCII are written as UTF-16 code units and must return as UTF-8. The four
    // bytes F0 9F 98 80 are U+1F600, written as the surrogate pair #55357#56832; the two halves
    // have to be joined again on reading.
    EXPECT_EQ(button->Caption(), "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 and more");
    // "Link = Owner" in the text refers to the component's owner, here the root itself.
    EXPECT_EQ(button->Link(), second.get());
}

TEST_F(StreamingWrite, StringsAndFloatsReadBackExactly) {
    // Combines what makes a string hard to write: runs longer than a line, quotes, two- and
    // four-byte characters, and control characters. The zero byte is added as a counted string
    // because a literal would end there.
    const std::string longText = std::string(150, 'a') + "'quoted' " + "\xC3\xA9\xF0\x9F\x98\x80" + std::string(100, 'b') + "\r\n\t" +
                                 std::string(1, '\0') + "end";
    // Values such as 0.1 and 1/3 have no exact binary form, so the text needs enough digits to
    // give back the identical double; the comparison below allows no tolerance.
    const double floats[] = {0.1, 1.0 / 3, 1e300, -2.5e-7, 45000.5, 3.0, -0.0001};
    for (double f : floats) {
        TStrmForm form(nullptr);
        auto* w = new TStrmWidget(&form);
        w->SetName("W");
        w->SetCaption(longText);
        w->Ratio = f;
        const std::string text = WriteComponentToText(&form);
        // The long caption has to be split over several lines, and the 100-character limit
        // includes indentation and quotes.
        for (const std::string& line : SplitString(Lf(text), '\n')) EXPECT_LE(line.size(), 100u) << line;

        TStrmForm back(nullptr);
        ReadComponentFromText(text, &back);
        auto* r = dynamic_cast<TStrmWidget*>(back.FindComponent("W"));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Caption(), longText);
        EXPECT_EQ(r->Ratio, f) << text;
    }
}

// Frame1 is left as the frame made it, while Frame2 overrides a caption and a handler and adds a
// child, so both cases are seen in one text.
TEST_F(StreamingWrite, InlineFramesWriteOnlyWhatTheFrameDoesNotCreate) {
    std::unique_ptr<TStrmForm> form(new TStrmForm(nullptr));
    ReadComponentFromText(R"(object Form1: TStrmForm
  inline Frame1: TStrmFrame
  end
  inline Frame2: TStrmFrame
    inherited FrameButton: TStrmWidget
      Caption = 'Overridden'
      OnClick = ButtonClick
      object Extra1: TStrmWidget
      end
    end
  end
end)",
                          form.get());
    const std::string written = WriteComponentToText(form.get());
    const std::string lf = Lf(written);
    // Frame1 had no entries in the source text, yet its button's caption is written: the values
    // are not left out for matching the frame's own text. The word "inherited" makes the reader
    // look for the button the frame already created instead of making another.
    EXPECT_NE(lf.find("  inline Frame1: TStrmFrame\n    inherited FrameButton: TStrmWidget\n      Caption = 'Frame button'\n"),
              std::string::npos)
        << written;
    EXPECT_NE(lf.find("  inline Frame2: TStrmFrame\n    inherited FrameButton: TStrmWidget\n      Caption = 'Overridden'\n"),
              std::string::npos)
        << written;
    // Extra1 came from the form's text, not from the frame, so it is written as "object" and must
    // be created on reading.
    EXPECT_NE(lf.find("      Link = FrameGadget\n      OnClick = ButtonClick\n      object Extra1: TStrmWidget\n"), std::string::npos)
        << written;
    EXPECT_NE(lf.find("    inherited FrameGadget: TStrmGadget\n    end\n"), std::string::npos) << written;
    // The frame's own handler comes with the frame's text: written it would name a method of the form.
    EXPECT_EQ(lf.find("FrameButtonClick"), std::string::npos) << written;

    std::unique_ptr<TStrmForm> again(new TStrmForm(nullptr));
    ReadComponentFromText(written, again.get());
    EXPECT_EQ(WriteComponentToText(again.get()), written);
    auto* frame1 = dynamic_cast<TStrmFrame*>(again->FindComponent("Frame1"));
    ASSERT_NE(frame1, nullptr);
    auto* button = dynamic_cast<TStrmWidget*>(frame1->FindComponent("FrameButton"));
    ASSERT_NE(button, nullptr);
    // The handler was absent from the written text, so this binding comes from the frame's
    // constructor, which reads the frame's own text. The click therefore raises the frame's
    // counter from 0 to 1.
    button->OnClick(button);
    EXPECT_EQ(frame1->Clicks, 1);
}

// Both forms own a Gadget1, so a bare name would point at the wrong one; the prefix tells them
// apart.
TEST_F(StreamingWrite, ReferencesOutsideTheWrittenTreeNameTheirRoot) {
    TStrmForm form(nullptr);
    form.SetName("Form1");
    TStrmForm other(nullptr);
    other.SetName("DataMod");
    auto* otherGadget = new TStrmGadget(&other);
    otherGadget->SetName("Gadget1");
    auto* panel = new TStrmWidget(&form);
    panel->SetName("Panel1");
    auto* gadget = new TStrmGadget(&form);
    gadget->SetName("Gadget1");
    form.Link = otherGadget;
    panel->SetLink(gadget);
    panel->OnClick.Bind(&form, &TStrmForm::ButtonClick, "ButtonClick");
    new TStrmGadget(&form);
    EXPECT_NE(Lf(WriteComponentToText(&form)).find("  Link = DataMod.Gadget1\n"), std::string::npos);

    // A single component (the inspector's export): references and handlers name the form; a nameless
    // target cannot be named and is left out.
    const std::string text = Lf(WriteComponentToText(panel));
    // The root is now the panel, so even a gadget of the same form lies outside the written tree
    // and needs the form's name in front.
    EXPECT_NE(text.find("  Link = Form1.Gadget1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  OnClick = ButtonClick\n"), std::string::npos) << text;
    // Index 2 is the nameless gadget: the panel was created first (0), then Gadget1 (1).
    panel->SetLink(form.Components(2));
    EXPECT_EQ(Lf(WriteComponentToText(panel)).find("Link"), std::string::npos);
}

TEST_F(StreamingWrite, EmbeddedTextsAreRegisteredByTheGeneratedFunction) {
    // Removing any text registered earlier proves that the one found below comes from the
    // generated function.
    UnregisterFormText("TStrmEmbeddedForm");
    EXPECT_FALSE(FindFormText("TStrmEmbeddedForm").has_value());
    RegisterEmbeddedFormTexts_kivo_platform_tests();
    // The lower-case name checks that lookup ignores case.
    const std::optional<std::string> text = FindFormText("tstrmembeddedform");
    ASSERT_TRUE(text.has_value());
    // The doubled apostrophe belongs to the form text, while the backslash and double quotes must
    // survive being embedded in C++ source. The accented letters stay raw UTF-8 here.
    EXPECT_EQ(*text,
              "object StrmEmbedded: TStrmEmbeddedForm\r\n"
              "  Caption = 'It''s embedded: \xC3\xA9t\xC3\xA9 \\ \"quoted\"'\r\n"
              "  object EmbeddedPanel: TStrmWidget\r\n"
              "    Count = 5\r\n"
              "  end\r\n"
              "end\r\n");

    std::unique_ptr<TStrmEmbeddedForm> form(new TStrmEmbeddedForm(nullptr));
    // Fatal on failure, because the caption and panel checked below exist only once the registered
    // text has been read into the form.
    ASSERT_TRUE(InitInheritedComponent(form.get(), TStrmForm::ClassInfo()));
    EXPECT_EQ(form->Caption, "It's embedded: \xC3\xA9t\xC3\xA9 \\ \"quoted\"");
    auto* panel = dynamic_cast<TStrmWidget*>(form->FindComponent("EmbeddedPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Count, 5);

    // A class with its own text is written as an addition to it, and read back as one.
    panel->Count = 6;
    // Writing uses "inherited" for both the root and the panel, since the registered text already
    // creates them; the changed count of 6 is what differs from its 5.
    const std::string written = WriteComponentToText(form.get());
    EXPECT_TRUE(StartsText("inherited StrmEmbedded: TStrmEmbeddedForm\r\n", written)) << written;
    EXPECT_NE(written.find("  inherited EmbeddedPanel: TStrmWidget\r\n    Count = 6\r\n"), std::string::npos) << written;
    std::unique_ptr<TComponent> again(CreateComponentFromText(written, nullptr));
    EXPECT_EQ(WriteComponentToText(again.get()), written);
    // One component means the inherited entry updated the panel made from the registered text; a
    // second panel would give 2.
    EXPECT_EQ(again->ComponentCount(), 1);
}
