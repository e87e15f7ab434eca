// The bookmark panel over a real repository: the screens listed unticked, a save recording the
// bookmark and one capture per ticked screen in that order, the list following the screens as they
// are, and a screen that went away.
#include <set>

#include "ViewsFixture.h"
#include "fnc/TMSFNCCheckedListBox.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/Zip.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "vcl/StdCtrls.h"
#include "views/VCL.NVKIVO.CV.BookmarkPanel.h"

namespace {

// Drives the bookmark panel over a repository and two shown forms, and judges it by the steps the
// session gains. A test calls ResetBookmark to fill the list, ticks rows found with Item, calls
// SaveBookmark and reads the new steps with StepsFrom. When a test deletes or swaps a form, it
// also updates Screens and calls ReloadRepository before using the panel again.
class BookmarkPanel : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        for (const char* name : {"Main", "Second"}) Screens.push_back(NewScreen(name));
        // Both screens are on display before the repository is built, and the tests list them
        // without a ReloadRepository call first.
        Repository = std::make_unique<TNVSRepository>();
        Panel = new TNVCVBookmarkPanel(Host);
        Panel->SetAlignment(TNVControlAlignment::caClient);
        Panel->SetSR(Repository.get());
    }
    void FreeViews() override {
        Repository.reset();
        // Screens owns its forms, so a test that deletes one must replace or drop its entry, or
        // this loop would delete it twice.
        for (TForm* f : Screens) delete f;
    }
    static TForm* NewScreen(const std::string& AName) {
        TForm* form = TForm::CreateNew(nullptr);
        form->SetName(AName);
        form->SetBounds(0, 0, 300, 180);
        form->Show();
        return form;
    }
    // Checks as it reads: every row must be unticked, so calling this after ticking one fails the
    // test. The set ignores the order of the rows and would merge two of the same name.
    std::set<std::string> Listed() const {
        std::set<std::string> names;
        for (int i = 0; i < Panel->ScreenList()->Items()->Count(); ++i) {
            const TTMSFNCListBoxItem* item = Panel->ScreenList()->Items()->Items(i);
            EXPECT_FALSE(item->Checked());
            EXPECT_EQ(item->DataString(), item->Text());
            names.insert(item->Text());
        }
        return names;
    }
    // The tests use the answer without a null check, so ask only for a screen that the list holds.
    TTMSFNCListBoxItem* Item(const std::string& AName) const {
        for (int i = 0; i < Panel->ScreenList()->Items()->Count(); ++i)
            if (Panel->ScreenList()->Items()->Items(i)->Text() == AName) return Panel->ScreenList()->Items()->Items(i);
        return nullptr;
    }
    // The steps the session received since AFrom.
    std::vector<TNVSSessionStepBase*> StepsFrom(int AFrom) const {
        // AFrom is the step count taken before the action, which is also the index of the first
        // new step: 4 before and 6 after gives items 4 and 5. The pointers still belong to the
        // session.
        std::vector<TNVSSessionStepBase*> steps;
        for (int i = AFrom; i < Repository->Session()->Steps()->Count(); ++i) steps.push_back(Repository->Session()->Steps()->Items(i));
        return steps;
    }

    std::vector<TForm*> Screens;
    std::unique_ptr<TNVSRepository> Repository;
    TNVCVBookmarkPanel* Panel = nullptr;
};

TEST_F(BookmarkPanel, SavingRecordsTheBookmarkThenACaptureOfEachTickedScreen) {
    Panel->ResetBookmark();
    EXPECT_EQ(Listed(), (std::set<std::string>{"Main", "Second"}));
    EXPECT_TRUE(Panel->ScreenList()->Header()->Visible());
    EXPECT_EQ(Panel->ScreenList()->Header()->Text(), "Screens to Capture");
    Item("Second")->SetChecked(true);
    Panel->Memo()->SetText("Login fails");
    Form->SetBounds(0, 0, 440, 300);  // about the size the bookmark dialog gives the panel
    Shot("bookmark-panel.png");

    const int before = Repository->Session()->Steps()->Count();
    Panel->SaveBookmark();
    const auto steps = StepsFrom(before);
    ASSERT_EQ(steps.size(), 2u);
    auto* bookmark = dynamic_cast<TNVSSessionBookmark*>(steps[0]);
    ASSERT_NE(bookmark, nullptr);
    // The memo was given no line end, but the recorded message has CRLF after each line.
    EXPECT_EQ(bookmark->StepMessage(), "Login fails\r\n");
    EXPECT_EQ(bookmark->Level(), sblInfo);
    EXPECT_TRUE(bookmark->SysGenerated());
    auto* shot = dynamic_cast<TNVSSessionScreenShot*>(steps[1]);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->FormName(), "Second");
    EXPECT_EQ(shot->StepMessage(), "Img Capture of Second");
    EXPECT_TRUE(shot->SysGenerated());
    TZipFile zip;
    zip.Open(Repository->Session()->SessionPath(), zmRead);
    // The archive is read while the session is still live, so the capture must be in it as soon as
    // the save returns.
    EXPECT_GE(zip.IndexOf("BM/" + shot->BitmapGuid().ToString() + ".png"), 0);
    EXPECT_EQ(Repository->Session()->BitmapByGuid(shot->BitmapGuid())->Width(), Screens[1]->Width());
}

TEST_F(BookmarkPanel, NothingTickedRecordsTheBookmarkAloneAndAnEmptyDescriptionIsAllowed) {
    Panel->ResetBookmark();
    const int before = Repository->Session()->Steps()->Count();
    Panel->SaveBookmark();
    const auto steps = StepsFrom(before);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(dynamic_cast<TNVSSessionBookmark*>(steps[0])->StepMessage(), "");
}

TEST_F(BookmarkPanel, ResetListsTheScreensAsTheyAreNowWithNothingKept) {
    Panel->ResetBookmark();
    Item("Main")->SetChecked(true);
    Panel->Memo()->SetText("first\r\nsecond");
    Panel->SaveBookmark();
    // The save adds the bookmark and then Main's capture, so the bookmark is second from the end:
    // with 6 steps, reading starts at 4.
    EXPECT_EQ(dynamic_cast<TNVSSessionBookmark*>(StepsFrom(Repository->Session()->Steps()->Count() - 2)[0])->StepMessage(),
              "first\r\nsecond\r\n");

    delete Screens[1];
    Screens[1] = NewScreen("Third");
    Repository->ReloadRepository();
    Panel->ResetBookmark();
    // Listed also proves that Main's tick was dropped, since it expects unticked rows.
    EXPECT_EQ(Listed(), (std::set<std::string>{"Main", "Third"}));
    EXPECT_EQ(Panel->Memo()->Lines()->Count(), 0);
}

TEST_F(BookmarkPanel, AScreenThatWentAwayStopsTheSaveAfterTheBookmark) {
    Panel->ResetBookmark();
    Item("Second")->SetChecked(true);
    delete Screens[1];
    Screens.pop_back();
    // The panel is not reset after this, so its list still has the ticked row of a form that is
    // gone.
    Repository->ReloadRepository();
    const int before = Repository->Session()->Steps()->Count();
    try {
        Panel->SaveBookmark();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Form not found");
    }
    const auto steps = StepsFrom(before);
    // The bookmark is recorded before the screens are looked up and stays in the session when the
    // lookup throws.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NE(dynamic_cast<TNVSSessionBookmark*>(steps[0]), nullptr);
}

}  // namespace
