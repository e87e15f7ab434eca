/*
 * Covers short-cut numbers and texts, the menu item tree, a popup menu and the links between
 * actions, their list and a button. Handlers append to a log or raise a counter, so the tests can
 * check both whether and in which order they ran. Several tests free an object that others still
 * refer to and then check that those references have become null.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

// The number is the key code plus a flag per modifier: 8192 for Shift, 16384 for Ctrl, 32768 for
// Alt. Alt+F1 is 32768 + 112 = 32880, and Shift+Ctrl+Del is 8192 + 16384 + 46 = 24622. Each row is
// checked in both directions.
TEST(ShortCuts, ClassicNumbersAndTexts) {
    struct TCase {
        int Key;
        int Shift;
        TShortCut Number;
        const char* Text;
    };
    const TCase cases[] = {
        {VK_F1, scAlt, 32880, "Alt+F1"},
        {'S', scCtrl, 16467, "Ctrl+S"},
        {VK_DELETE, scShift | scCtrl, 24622, "Shift+Ctrl+Del"},
        {VK_F1 + 11, 0, 123, "F12"},
        {VK_RETURN, 0, 13, "Enter"},
    };
    for (const TCase& tc : cases) {
        EXPECT_EQ(ShortCut(tc.Key, tc.Shift), tc.Number) << tc.Text;
        EXPECT_EQ(ShortCutToText(tc.Number), tc.Text);
        EXPECT_EQ(TextToShortCut(tc.Text), tc.Number);
    }
    EXPECT_EQ(TextToShortCut("ctrl+s"), 16467);
    // An unknown modifier makes the whole text invalid; the Q isn't kept on its own. Lower case,
    // as in the line before, is accepted.
    EXPECT_EQ(TextToShortCut("Hyper+Q"), scNone);
    EXPECT_EQ(ShortCutToText(scNone), "");
}

TEST(Menus, ItemsFormATreeThatFreesItsBranches) {
    TForm* form = TForm::CreateNew(nullptr);
    auto* menu = new TPopupMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    auto* open = new TMenuItem(form);
    open->SetCaption("Open");
    file->Add(open);
    EXPECT_EQ(open->GetParentMenu(), menu);
    // For a top-level item the parent component is the menu itself, not the root item that Items()
    // returns.
    EXPECT_EQ(file->GetParentComponent(), menu);
    EXPECT_EQ(open->GetParentComponent(), file);
    EXPECT_EQ(menu->Items()->Find("File"), file);
    // File already contains Open, so this would close a cycle in the tree; it is refused with
    // EMenuError.
    EXPECT_THROW(open->Add(file), EMenuError);
    const int owned = form->ComponentCount();
    delete file;  // takes its sub-items along
    EXPECT_EQ(form->ComponentCount(), owned - 2);
    EXPECT_EQ(menu->Items()->Count(), 0);
    delete form;
}

TEST(Menus, PopupRaisesOnPopupAndShowsTheVisibleItems) {
    TForm* form = TForm::CreateNew(nullptr);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    auto* menu = new TPopupMenu(form);
    std::vector<std::string> log;
    for (const char* caption : {"Copy", "-", "Hidden", "Paste"}) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        item->SetTag(static_cast<int>(log.size()) + 1);
        item->SetVisible(std::string(caption) != "Hidden");
        item->OnClick.Bind([&log](TObject* S) { log.push_back("click " + static_cast<TMenuItem*>(S)->Caption()); });
        menu->Items()->Add(item);
        // Here the log only counts the items, giving them the tags 1 to 4; it is cleared before
        // the real recording starts.
        log.push_back(caption);
    }
    log.clear();
    menu->OnPopup.Bind([&](TObject* S) { log.push_back("popup for " + static_cast<TPopupMenu*>(S)->PopupComponent()->ClassName()); });
    edit->SetPopupMenu(menu);
    menu->SetPopupComponent(edit);
    menu->Popup(10, 20);
    ASSERT_TRUE(menu->Showing());
    EXPECT_EQ(menu->ShownCaptions(), (std::vector<std::string>{"Copy", "-", "Paste"}));
    EXPECT_EQ(menu->PopupPoint(), Point(10, 20));
    // The index counts shown items only: "Hidden" is skipped, so 2 is "Paste".
    menu->ChooseShown(2);
    // The messages must run before the log is checked, so that a click delivered through the
    // message loop is in it.
    Application->ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"popup for TEdit", "click Paste"}));
    delete edit;
    EXPECT_EQ(menu->PopupComponent(), nullptr) << "a freed popup component is forgotten";
    delete form;
}

TEST(Actions, ListsClientsAndExecution) {
    TForm* form = TForm::CreateNew(nullptr);
    auto* list = new TActionList(form);
    auto* action1 = new TAction(form);
    action1->SetActionList(list);
    auto* action2 = new TAction(form);
    action2->SetActionList(list);
    auto* control = new TControlAction(form);
    control->SetActionList(list);
    EXPECT_EQ(list->ActionCount(), 3);
    EXPECT_EQ(action2->Index(), 1);
    EXPECT_TRUE(action1->HasParent());
    EXPECT_EQ(action1->GetParentComponent(), list);

    int executed = 0;
    action1->OnExecute.Bind([&](TObject*) { ++executed; });
    EXPECT_TRUE(action1->Execute());
    EXPECT_FALSE(action2->Execute()) << "an action without a handler is not handled";

    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetAction(action1);
    action1->SetCaption("Action1");
    EXPECT_EQ(button->Caption(), "Action1");
    button->Click();
    // One run came from Execute and the second from the click, which goes through the linked
    // action. Disabling the action disables the button, so the next click adds nothing.
    EXPECT_EQ(executed, 2);
    action1->SetEnabled(false);
    EXPECT_FALSE(button->Enabled());
    button->Click();
    EXPECT_EQ(executed, 2);

    bool handledByList = true;
    // The list is asked before the action's own handler; setting Handled to true keeps that
    // handler from running.
    list->OnExecute.Bind([&](TBasicAction*, bool& Handled) { Handled = handledByList; });
    action1->SetEnabled(true);
    action1->Execute();
    EXPECT_EQ(executed, 2) << "the list's OnExecute handled it first";

    // The button and the list both still refer to the action and must drop it when it is freed.
    delete action1;
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_EQ(list->ActionCount(), 2);
    // Actions are owned by the form, not by the list, so action2 survives and only loses its link.
    delete list;
    EXPECT_EQ(action2->ActionList(), nullptr);
    delete form;
}
