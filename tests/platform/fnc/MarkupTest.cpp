// The display mark-up: what parsing keeps of a text, and how the mark-up text control draws it.
#include <gtest/gtest.h>

#include "FncTestSupport.h"
#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCMarkup.h"

namespace {

struct TPlainCase {
    const char* Source;
    const char* Plain;
};

// Texts arrive unescaped: whatever is not one of the known tags or entities stays as written.
const TPlainCase kPlainCases[] = {
    {"plain text", "plain text"},
    {"<FONT color=\"#800000\">TButton</FONT>", "TButton"},
    {"<FONT  size=\"14\" color=\"#003399\">Orders</FONT>   <B>3</B>", "Orders   3"},
    {"(1) <FONT color=\"#000080\">ID </FONT> <FONT color=\"#FF0000\">INTEGER</FONT> ", "(1) ID  INTEGER "},
    {"one<BR>two<br/>three", "one\ntwo\nthree"},
    {"one\r\ntwo\nthree\rfour", "one\ntwo\nthree\nfour"},
    {"Owner <> Parent", "Owner <> Parent"},
    {"a < b && c > d", "a < b && c > d"},
    {"if x<b then", "if x<b then"},
    {"<foo>bar</foo>", "<foo>bar</foo>"},
    {"<B", "<B"},
    {"<b>unclosed", "unclosed"},
    {"</FONT></B>extra", "extra"},
    {"&amp; &lt;tag&gt; &quot;q&quot; &apos;s&apos; &#228;&#x00E4; &unknown; &", "& <tag> \"q\" 's' \xC3\xA4\xC3\xA4 &unknown; &"},
    {"tab\there", "tab here"},
};

}  // namespace

TEST(Markup, PlainTextKeepsWhatIsNotMarkup) {
    for (const TPlainCase& c : kPlainCases) EXPECT_EQ(MarkupToPlainText(c.Source), c.Plain) << c.Source;
}

TEST(Markup, RunsCarryTheirStyle) {
    const TTMSFNCMarkupText t =
        ParseMarkup("a<B>b<FONT color=\"#FF0000\" size=\"14\" face='Courier New'>c<I>d</I></FONT>e</B><FONT color=navy>f</FONT>");
    ASSERT_EQ(t.Runs.size(), 6u);
    auto style = [&](size_t ARun) { return t.Styles[static_cast<size_t>(t.Runs[ARun].Style)]; };
    EXPECT_EQ(t.Runs[0].Text, "a");
    EXPECT_FALSE(style(0).Bold);
    EXPECT_TRUE(style(1).Bold);
    EXPECT_FALSE(style(1).HasColor);
    EXPECT_EQ(t.Runs[2].Text, "c");
    EXPECT_TRUE(style(2).Bold);
    EXPECT_TRUE(style(2).HasColor);
    EXPECT_EQ(style(2).Rgb, 0xFF0000u);
    EXPECT_EQ(style(2).PointSize, 14);
    EXPECT_EQ(style(2).Face, "Courier New");
    EXPECT_TRUE(style(3).Italic);
    EXPECT_EQ(style(3).Rgb, 0xFF0000u);  // the enclosing FONT still holds
    EXPECT_EQ(t.Runs[4].Text, "e");
    EXPECT_TRUE(style(4).Bold);
    EXPECT_FALSE(style(4).HasColor);  // after </FONT>
    EXPECT_EQ(style(5).Rgb, 0x000080u);
    EXPECT_FALSE(style(5).Bold);
}

TEST(Markup, BadAttributesAreIgnored) {
    const TTMSFNCMarkupText t = ParseMarkup("<FONT color=\"#GG0000\" size=\"-3\" face=\"\">x</FONT>");
    ASSERT_EQ(t.Runs.size(), 1u);
    const TTMSFNCMarkupStyle& s = t.Styles[static_cast<size_t>(t.Runs[0].Style)];
    EXPECT_FALSE(s.HasColor);
    EXPECT_EQ(s.PointSize, 0);
    EXPECT_TRUE(s.Face.empty());
}

class HTMLTextFixture : public FncFormFixture {};

TEST_F(HTMLTextFixture, FontColorRunIsDrawnInItsColour) {
    Form->Show();
    auto* text = Make<TTMSFNCHTMLText>(10, 10, 400, 40);
    text->Font()->SetHeight(-20);
    text->SetText("<FONT color=\"#FF0000\"><B>RED WORDS</B></FONT>&nbsp;and black words");
    EXPECT_EQ(text->PlainText(), "RED WORDS\xC2\xA0" "and black words");
    const QImage image = GrabControl(text);
    SaveControlShot(text, "fnc-html-text.png");
    // The red run comes first: strong red pixels on the left, none among the black words.
    const int redLeft = CountPixels(image, QRect(0, 0, 120, 40), IsStrongRed);
    const int redRight = CountPixels(image, QRect(200, 0, 200, 40), IsStrongRed);
    const int darkRight = CountPixels(image, QRect(200, 0, 200, 40), IsDark);
    EXPECT_GT(redLeft, 40);
    EXPECT_EQ(redRight, 0);
    EXPECT_GT(darkRight, 40);
}

TEST_F(HTMLTextFixture, AlignmentAndWrapping) {
    Form->Show();
    auto* text = Make<TTMSFNCHTMLText>(10, 10, 300, 60);
    text->SetText("<B>Before Image </B>");
    text->SetHorizontalTextAlign(gtaTrailing);
    text->SetVerticalTextAlign(gtaLeading);
    QImage image = GrabControl(text);
    // Trailing: the text ends near the right edge and leaves the left half empty.
    EXPECT_EQ(CountPixels(image, QRect(0, 0, 150, 60), IsDark), 0);
    EXPECT_GT(CountPixels(image, QRect(200, 0, 100, 30), IsDark), 20);
    EXPECT_EQ(CountPixels(image, QRect(0, 30, 300, 30), IsDark), 0);  // leading: top

    // A long text wraps into several lines, or stays on one when wrapping is off.
    text->SetHorizontalTextAlign(gtaLeading);
    text->SetBounds(10, 10, 120, 120);
    text->SetText("one two three four five six seven eight nine ten eleven twelve");
    image = GrabControl(text);
    auto rowsWithInk = [](const QImage& AImage) {
        int rows = 0;
        for (int y = 0; y < AImage.height(); ++y) rows += CountPixels(AImage, QRect(0, y, AImage.width(), 1), IsDark) > 0;
        return rows;
    };
    const int wrapped = rowsWithInk(image);
    text->SetWordWrapping(false);
    const int single = rowsWithInk(GrabControl(text));
    EXPECT_GT(wrapped, 2 * single);
}
