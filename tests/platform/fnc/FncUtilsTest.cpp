// The pack's utilities: DPI scale and form scaling, the file dialogs through their seam, the
// temporary folder, opening addresses through the shell seam, application resources by name.
#include <filesystem>

#include "FncTestSupport.h"
#include "TestSupport.h"
#include "fnc/TMSFNCUtils.h"
#include "rtl/IOUtils.h"
#include "vcl/Shell.h"
#include "vcl/StdCtrls.h"

namespace {

// Replaces the displays with a single one of 1920 by 1080 at the given density for as long as the
// object lives. SetMonitorSource returns the source it replaces, which the destructor puts back,
// so nested objects must end in reverse order. The density is captured by value because the source
// is called long after the constructor has returned.
struct TMonitors {
    explicit TMonitors(int APPI)
        : Previous(SetMonitorSource([APPI] { return std::vector<TMonitorInfo>{{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), APPI, true}}; })) {}
    ~TMonitors() { SetMonitorSource(Previous); }
    TMonitorSource Previous;
};

// The same pattern for the file dialogs: while it lives, the given handler answers in place of a
// dialog, and the earlier handler comes back at the end.
struct TDialogAnswer {
    explicit TDialogAnswer(TTMSFNCFileDialogHandler AHandler) : Previous(TTMSFNCUtils::SetFileDialogHandler(std::move(AHandler))) {}
    ~TDialogAnswer() { TTMSFNCUtils::SetFileDialogHandler(Previous); }
    TTMSFNCFileDialogHandler Previous;
};

// Records what the dialog functions report, in order of the calls. The callback holds a pointer to
// this object, so the object must stay where it is until the last call has been made.
struct TCompletion {
    std::vector<std::pair<std::string, bool>> Calls;
    TTMSFNCFileDialogCallback Callback() {
        return [this](const std::string& AFile, bool AResult) { Calls.emplace_back(AFile, AResult); };
    }
};

}  // namespace

TEST_F(FncFixture, DpiScaleFollowsTheDisplayOfTheForm) {
    auto* memo = Make<TMemo>();
    {
        // The inner scope ends before the second display is set up, so the two replacements follow
        // one another and do not nest.
        TMonitors monitors(96);
        EXPECT_DOUBLE_EQ(TTMSFNCUtils::GetDPIScale(memo), 1.0);
        EXPECT_FALSE(TTMSFNCUtils::IsHighDPIScale(Form));
    }
    TMonitors monitors(144);
    EXPECT_DOUBLE_EQ(TTMSFNCUtils::GetDPIScale(memo), 1.5);
    EXPECT_TRUE(TTMSFNCUtils::IsHighDPIScale(Form));
    EXPECT_DOUBLE_EQ(TTMSFNCUtils::GetDPIScale(), 1.5);
}

TEST_F(FncFixture, ScalingAFormForItsDisplayHappensOnce) {
    TMonitors monitors(144);
    Form->SetBounds(100, 100, 480, 480);
    auto* edit = Make<TEdit>();
    edit->SetBounds(10, 20, 100, 24);
    // The scale is worked out from this starting value: 144 / 96 = 1.5 turns a width of 480 into
    // 720 and the edit's 10, 20, 100, 24 into 15, 30, 150, 36.
    ASSERT_EQ(Form->PixelsPerInch(), 96);
    TTMSFNCUtils::ScaleForCurrentDPI(Form);
    EXPECT_EQ(Form->Width(), 720);
    EXPECT_EQ(Form->Left(), 100);  // the window keeps its place
    EXPECT_EQ(edit->BoundsRect(), Bounds(15, 30, 150, 36));
    EXPECT_EQ(Form->PixelsPerInch(), 144);
    // The form is now at 144 like its display, so a second call must change nothing. Scaling again
    // would give widths of 1080 and 225.
    TTMSFNCUtils::ScaleForCurrentDPI(Form);
    EXPECT_EQ(Form->Width(), 720);
    EXPECT_EQ(edit->Width(), 150);
}

TEST(FncUtils, SaveFileProposesTheNameAndAddsTheExtension) {
    std::vector<TTMSFNCFileDialogRequest> requests;
    std::string chosen;
    bool confirm = true;
    // Reads chosen and confirm by reference, so each call below is answered with the values set
    // just before it. Returning false stands for a cancelled dialog, even though a path is filled
    // in.
    TDialogAnswer seam([&](const TTMSFNCFileDialogRequest& ARequest, std::string& APath) {
        requests.push_back(ARequest);
        APath = chosen;
        return confirm;
    });
    TCompletion done;
    const std::string proposed = "/tmp/kivo-test/TTMSFNCEdit.json";
    chosen = "/home/user/settings";
    TTMSFNCUtils::SaveFile(proposed, "JSON files (*.json)|*.JSON", done.Callback());
    // An extension typed by the user is kept, even one the filter does not name. Only a name
    // without one, as in the call before, gets the proposal's .json.
    chosen = "/home/user/other.txt";
    TTMSFNCUtils::SaveFile(proposed, "JSON files (*.json)|*.JSON", done.Callback());
    // Cancelling still runs the callback, with false and the proposed path instead of the one in
    // the dialog.
    confirm = false;
    TTMSFNCUtils::SaveFile(proposed, "JSON files (*.json)|*.JSON", done.Callback());
    using TCalls = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(done.Calls, (TCalls{{"/home/user/settings.json", true}, {"/home/user/other.txt", true}, {proposed, false}}));
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].Save);
    EXPECT_TRUE(requests[0].PromptOverwrite);
    EXPECT_EQ(requests[0].InitialFolder, "/tmp/kivo-test");
    EXPECT_EQ(requests[0].FileName, "TTMSFNCEdit.json");
    EXPECT_EQ(requests[0].Filter, "JSON files (*.json)|*.JSON");

    // Without a folder in the proposal the dialog opens in the documents folder; without an
    // extension there, the filter's names the file.
    confirm = true;
    chosen = "/home/user/export";
    TTMSFNCUtils::SaveFile("GridExport", "CSV Files (*.csv)|*.CSV", done.Callback());
    EXPECT_EQ(requests.back().InitialFolder, TPath::GetDocumentsPath());
    EXPECT_EQ(done.Calls.back(), std::make_pair(std::string("/home/user/export.csv"), true));
}

TEST(FncUtils, SelectFileCountsOnlyAnExistingFile) {
    const std::string dir = MakeTempDir("fnc-select");
    const std::string existing = TPath::Combine(dir, "settings.json");
    TFile::WriteAllText(existing, "{}");
    std::string chosen;
    bool confirm = true;
    TTMSFNCFileDialogRequest last;
    TDialogAnswer seam([&](const TTMSFNCFileDialogRequest& ARequest, std::string& APath) {
        last = ARequest;
        APath = chosen;
        return confirm;
    });
    TCompletion done;
    chosen = existing;
    TTMSFNCUtils::SelectFile(dir, "JSON files (*.json)|*.JSON", done.Callback());
    // Confirmed in the dialog but not on disk: the callback gets an empty name and false, the same
    // as for the cancelled call that follows with a file that does exist.
    chosen = TPath::Combine(dir, "missing.json");
    TTMSFNCUtils::SelectFile(dir, "JSON files (*.json)|*.JSON", done.Callback());
    confirm = false;
    chosen = existing;
    TTMSFNCUtils::SelectFile(dir, "JSON files (*.json)|*.JSON", done.Callback());
    using TCalls = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(done.Calls, (TCalls{{existing, true}, {"", false}, {"", false}}));
    EXPECT_FALSE(last.Save);
    EXPECT_TRUE(last.MustExist);
    EXPECT_EQ(last.InitialFolder, dir);
}

TEST(FncUtils, FiltersOfferBothSpellingsOfTheExtension) {
    using TList = std::vector<std::string>;
    // The mask in brackets is rebuilt with the lower-case and the upper-case extension, which
    // matters where file names are case-sensitive. A mask without letters, as in the next check,
    // appears once.
    EXPECT_EQ(TTMSFNCUtils::FilterToNameFilters("JSON files (*.json)|*.JSON"), TList{"JSON files (*.json *.JSON)"});
    EXPECT_EQ(TTMSFNCUtils::FilterToNameFilters("CSV Files (*.csv)|*.CSV|All files|*"), (TList{"CSV Files (*.csv *.CSV)", "All files (*)"}));
    EXPECT_TRUE(TTMSFNCUtils::FilterToNameFilters("").empty());
}

TEST(FncUtils, TemporaryFolderInItsLongForm) {
    const std::string real = MakeTempDir("fnc-temp-real");
    const std::string link = real + "-link";
    std::filesystem::create_directory_symlink(real, link);
    const char* previous = getenv("TMPDIR");
    // Copied before setenv runs, since changing the variable may invalidate the pointer getenv
    // returned.
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", link.c_str(), 1);
    const std::string temp = TTMSFNCUtils::GetTempPath();
    // Put back before anything is checked. A variable that was not set is removed again, because
    // an empty value is not the same as none.
    if (previous) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
    std::filesystem::remove(link);
    // The link is resolved to the folder behind it. The expected side goes through canonical too,
    // as the test folder may itself lie behind a link.
    EXPECT_EQ(temp, TPath::IncludeTrailingPathDelimiter(std::filesystem::canonical(real).string()));
}

TEST(FncUtils, AddressesAndFoldersOpenThroughTheShellSeam) {
    std::vector<std::string> opened;
    TShellOpenHandler previous = SetShellOpenHandler([&](const std::string& ATarget) {
        opened.push_back(ATarget);
        return true;
    });
    EXPECT_TRUE(TTMSFNCUtils::OpenURL("https://example.org/sentro/inspectors/object-plus.html"));
    EXPECT_TRUE(TTMSFNCUtils::OpenFile(TTMSFNCUtils::GetTempPath()));
    // An empty address is refused before the handler, which would have returned true; the list
    // below therefore holds two entries.
    EXPECT_FALSE(TTMSFNCUtils::OpenURL(""));
    // The handler refers to a local list, so it must not stay installed beyond this test.
    SetShellOpenHandler(previous);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/sentro/inspectors/object-plus.html", TTMSFNCUtils::GetTempPath()}));
}

TEST(FncUtils, ResourcesByNameWithoutCase) {
    TBytes data;
    EXPECT_FALSE(TTMSFNCUtils::FindResource("resString", data));
    TTMSFNCUtils::RegisterResource("resString", TBytes{1, 2, 3});
    EXPECT_TRUE(TTMSFNCUtils::FindResource("RESSTRING", data));
    EXPECT_EQ(data, (TBytes{1, 2, 3}));
    TTMSFNCBitmap bitmap;
    // The three bytes are no picture: loading keeps the data as it is and does not decode it, so
    // it succeeds for whatever is registered.
    EXPECT_TRUE(TTMSFNCUtils::LoadBitmapFromResource("resstring", &bitmap));
    EXPECT_EQ(bitmap.Data(), (TBytes{1, 2, 3}));
    TTMSFNCUtils::UnregisterResource("resString");
    EXPECT_FALSE(TTMSFNCUtils::LoadBitmapFromResource("resString", &bitmap));
    EXPECT_EQ(bitmap.Data(), (TBytes{1, 2, 3}));  // untouched
}
