/*
 * Checks how a parent control lays out its aligned children and how the parent chain behaves. The
 * fixture supplies a host panel of known size on a form; a table of cases places children on it
 * and compares their final bounds, and the other tests change the host or a child and expect the
 * layout to follow at once. The last two cover a parent that is deleted before its children and
 * the refusal of circular parents. Components are owned by the form, which is separate from being
 * parented to a panel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// Width and Height are what the child asks for before alignment; Expected is the result in the
// host's client coordinates. An aligned side ignores the request, so a top child asking for width
// 10 ends up 200 wide.
struct TChildSpec {
    TAlign Align;
    int Width;
    int Height;
    bool WithMargins;
    TRect Expected;
};

struct TAlignCase {
    const char* Name;
    std::vector<TChildSpec> Children;
};

// A 200 by 100 panel without bevels, so its client area is the whole panel.
class AlignFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Form = TForm::CreateNew(nullptr);
        Host = new TPanel(Form);
        Host->SetBevelOuter(bvNone);
        Host->SetParent(Form);
        Host->SetBounds(0, 0, 200, 100);
    }
    // Deleting the form also frees the host and whatever else it still owns, so the tests don't
    // delete those themselves.
    void TearDown() override { delete Form; }
    TForm* Form = nullptr;
    TPanel* Host = nullptr;
};

}  // namespace

TEST_F(AlignFixture, ClassicOrderTopBottomLeftRightThenClient) {
    // With margins of 3, the top child sits at 3 and uses 3 + 20 + 3 = 26 pixels. The client child
    // then starts at 26 + 3 = 29 and keeps 100 - 26 - 6 = 68 in height.
    const std::vector<TAlignCase> cases = {
        {"top stacks in creation order",
         {{alTop, 10, 20, false, Bounds(0, 0, 200, 20)}, {alTop, 10, 15, false, Bounds(0, 20, 200, 15)}}},
        {"bottom stacks upwards",
         {{alBottom, 10, 20, false, Bounds(0, 80, 200, 20)}, {alBottom, 10, 10, false, Bounds(0, 70, 200, 10)}}},
        {"left and right take what top and bottom leave",
         {{alLeft, 30, 5, false, Bounds(0, 20, 30, 60)},
          {alTop, 10, 20, false, Bounds(0, 0, 200, 20)},
          {alRight, 40, 5, false, Bounds(160, 20, 40, 60)},
          {alBottom, 10, 20, false, Bounds(0, 80, 200, 20)}}},
        {"client fills the rest, whatever its creation place",
         {{alClient, 1, 1, false, Bounds(30, 0, 170, 100)}, {alLeft, 30, 5, false, Bounds(0, 0, 30, 100)}}},
        {"margins shrink the control and the remaining area",
         {{alTop, 10, 20, true, Bounds(3, 3, 194, 20)}, {alClient, 1, 1, true, Bounds(3, 29, 194, 68)}}},
        {"custom and none keep their bounds", {{alCustom, 50, 50, false, Bounds(7, 8, 50, 50)}, {alNone, 5, 5, false, Bounds(7, 8, 5, 5)}}},
        {"a control larger than the space is not given negative size",
         {{alTop, 10, 150, false, Bounds(0, 0, 200, 150)}, {alClient, 1, 1, false, Bounds(0, 100, 200, 0)}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.Name);
        std::vector<TPanel*> panels;
        for (const auto& child : tc.Children) {
            auto* p = new TPanel(Form);
            // The odd position 7, 8 makes it visible when alignment leaves a control alone, as the
            // custom and none cases expect.
            p->SetBounds(7, 8, child.Width, child.Height);
            p->SetAlignWithMargins(child.WithMargins);
            p->SetAlign(child.Align);
            p->SetParent(Host);
            panels.push_back(p);
        }
        // Compared only after all children are in place, because a later top or client child still
        // moves the earlier ones.
        for (size_t i = 0; i < panels.size(); ++i) {
            const TRect r = panels[i]->BoundsRect();
            const TRect e = tc.Children[i].Expected;
            EXPECT_EQ(r, e) << "child " << i << ": got " << r.Left << "," << r.Top << " " << r.Width() << "x" << r.Height();
        }
        // The host is shared by all cases; a panel left behind would take space from the next one.
        for (TPanel* p : panels) delete p;
    }
}

TEST_F(AlignFixture, ResizingTheParentRealignsAndHiddenControlsGiveUpTheirPlace) {
    auto* top = new TPanel(Form);
    top->SetHeight(30);
    top->SetAlign(alTop);
    top->SetParent(Host);
    auto* client = new TPanel(Form);
    client->SetAlign(alClient);
    client->SetParent(Host);
    Host->SetBounds(0, 0, 300, 200);
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 30, 300, 170));
    top->SetVisible(false);
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 0, 300, 200));
    top->SetVisible(true);
    top->SetHeight(50);
    EXPECT_EQ(client->BoundsRect(), Bounds(0, 50, 300, 150));
    client->Margins()->SetBounds(1, 2, 3, 4);
    client->SetAlignWithMargins(true);
    // The area below the top panel is 300 by 150 at 0, 50. Margins of 1, 2, 3 and 4 for left, top,
    // right and bottom leave 300 - 4 = 296 by 150 - 6 = 144.
    EXPECT_EQ(client->BoundsRect(), Bounds(1, 52, 296, 144));
}

TEST_F(AlignFixture, BevelsAndBorderNarrowTheClientArea) {
    Host->SetBevelOuter(bvRaised);
    Host->SetBevelInner(bvLowered);
    Host->SetBevelWidth(2);
    Host->SetBorderWidth(1);
    auto* child = new TPanel(Form);
    child->SetAlign(alClient);
    child->SetParent(Host);
    // Two bevels of 2 and a border width of 1 take 5 pixels on each side, so 200 by 100 becomes
    // 190 by 90.
    EXPECT_EQ(child->BoundsRect(), Bounds(5, 5, 190, 90));
    Host->SetBorderStyle(bsSingle);  // the border is outside the client area
    EXPECT_EQ(Host->ClientWidth(), 198);
    EXPECT_EQ(child->BoundsRect(), Bounds(5, 5, 188, 88));
}

TEST_F(AlignFixture, ParentDestroyedFirstHandsChildrenBack) {
    // The button belongs to the form but sits on a panel that goes first.
    auto* panel = new TPanel(Form);
    panel->SetParent(Host);
    auto* button = new TButton(Form);
    button->SetParent(panel);
    ASSERT_EQ(panel->ControlCount(), 1);
    delete panel;
    // The form still owns the button, so it survives the panel and must not keep a pointer to it.
    EXPECT_EQ(button->Parent(), nullptr);
    EXPECT_FALSE(button->HasParent());
    button->SetParent(Host);  // still usable
    EXPECT_EQ(Host->Controls(Host->ControlCount() - 1), button);
}

TEST_F(AlignFixture, ParentChainRules) {
    auto* inner = new TPanel(Form);
    inner->SetParent(Host);
    EXPECT_EQ(inner->GetParentComponent(), Host);
    EXPECT_TRUE(Host->ContainsControl(inner));
    // The host already contains inner, so this would close a loop in which walking up the parents
    // never ends.
    EXPECT_THROW(Host->SetParent(inner), EInvalidOperation);
    EXPECT_THROW(Host->SetParent(Host), EInvalidOperation);
    // Asked last, so it also shows that the refused calls left the chain up to the form intact.
    EXPECT_EQ(GetParentForm(inner), Form);
}
