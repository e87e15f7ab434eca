// The session: a live session written continuously, finished, and read back equal.
#include <memory>
#include <random>

#include "SessionFixture.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiff.h"
#include "session/VCL.NV.SupportSessionTypes.h"

namespace {

// Drives a session through its whole life and checks what is in memory, in the archive and in the
// log at each stage. A session writes each addition to its live archive at once and, when
// destroyed, completes it under the finished extension; tests therefore put the session in an
// inner block and read the result after it. Its start step lives only in memory, so comparisons
// with stored steps begin at index 1. TakeLog empties the log queue, which is why it is called
// just before the part whose messages are checked. Picture gives the same bytes for the same seed,
// so an expected image can be made again instead of being kept.
std::unique_ptr<TTMSFNCBitmap> Picture(unsigned ASeed, size_t ASize = 2000) {
    std::mt19937 rng(ASeed);
    TBytes data(ASize);
    for (auto& b : data) b = static_cast<uint8_t>(rng() % 7);  // compressible, like screenshots
    return std::make_unique<TTMSFNCBitmap>(std::move(data));
}

// Drops the nine characters of ".kivoinsp" and adds the finished extension: "crashed.kivoinsp"
// gives "crashed.kivosess". The argument has to end in the live extension.
std::string Finished(const std::string& ALive) { return ALive.substr(0, ALive.size() - 9) + ".kivosess"; }

}  // namespace

using Session = SessionFixture;

TEST_F(Session, NewLiveSessionHasItsArchiveAndStartStep) {
    // The clock must be frozen before the session is created, because its file name carries the
    // start time. TearDown restores the real clock.
    FreezeClock(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    std::string path;
    {
        TNVSSession session("App");
        path = session.SessionPath();
        EXPECT_EQ(path, TPath::Combine(FDir, "KIVO/KVS.App.2024-03-05_14-07-09.kivoinsp"));
        EXPECT_EQ(TNVSSession::SupportSessionDir(), TPath::Combine(FDir, "KIVO"));
        ASSERT_EQ(session.Steps()->Count(), 1);
        auto* first = dynamic_cast<TNVSSessionStepLog*>(session.Steps()->Items(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->StepMessage(), "Session started");
        EXPECT_TRUE(first->SysGenerated());
        // The constructor writes five records in this order. There is no "Step/" entry although
        // one step exists in memory, and no appinfo.json until SaveAppInfo is called.
        EXPECT_EQ(EntryNames(path), (std::vector<std::string>{"sessioninfo.json", "buildinfo.json", "osinfo.json", "pathinfo.json", "timeinfo.json"}));
        EXPECT_EQ(session.AppInfo()->AppName, "App");
        EXPECT_TRUE(session.BuildInfo()->Saved());
        EXPECT_FALSE(session.AppInfo()->Saved()) << "written only through SaveAppInfo";
        // Holds because the frozen clock gives the same time for both.
        EXPECT_EQ(session.StartTime(), session.EndTime());
        EXPECT_TRUE(TDirectory::Exists(session.SupportSessionTempDir()));
        EXPECT_EQ(session.SupportSessionTempDir(), TPath::Combine(FDir, "KIVO/App"));
    }
    // Leaving the block destroyed the session, and that alone finishes the archive; there is no
    // explicit call for it.
    EXPECT_TRUE(TFile::Exists(Finished(path)));
}

// The name becomes part of a file name and of a folder, so one with a path separator has to be
// refused. The recursive listing shows that the refusal comes before any file is created.
TEST_F(Session, ApplicationNamesCannotLeaveTheSessionFolder) {
    EXPECT_THROW(TNVSSession("../escape"), EArgumentException);
    EXPECT_THROW(TNVSSession("a/b"), EArgumentException);
    EXPECT_TRUE(TDirectory::GetFiles(FDir, "*", true).empty());
}

TEST_F(Session, StepOperations) {
    TNVSSession session("App");
    session.AddStep("x", false);
    auto* step = dynamic_cast<TNVSSessionStepLog*>(session.Steps()->Last());
    ASSERT_NE(step, nullptr);
    // The step is in the archive as soon as AddStep returns, as its newest entry, named after its
    // ID.
    EXPECT_EQ(EntryNames(session.SessionPath()).back(), "Step/" + step->ID());
    // One, although Steps() holds two: the manifest lists stored steps, and the start step is not
    // among them.
    EXPECT_EQ(session.SessionStore()->Manifest()->StepInfos()->Count(), 1);

    try {
        // A null step must throw and leave the list alone; the count of 2 below is the start step
        // and "x".
        session.StepAdd(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "not a step");
    }
    EXPECT_EQ(session.Steps()->Count(), 2);

    auto mark = std::make_unique<TNVSSessionBookmark>("mark");
    mark->SetLevel(sblWarn);
    // The plain pointer is taken before the move, so that the next check can show that the session
    // keeps this very object and not a copy.
    const TNVSSessionBookmark* added = mark.get();
    session.AddBookmark(std::move(mark));
    EXPECT_EQ(session.Steps()->Last(), added);

    // The same stream header twice: one entry, true then false, one collision line.
    TNVSSessionStepInfoTree tree("Export", "json");
    TStringStream stream("{}");
    // Empties the queue so that the count below covers the two AddInfoStream calls alone.
    TakeLog();
    EXPECT_TRUE(session.AddInfoStream(&stream, tree.InfoStreamHeader()));
    // Both calls use the same header and so the same entry name. The second is refused by its
    // return value and a log line, not by an exception, and the first entry stays as it was.
    EXPECT_FALSE(session.AddInfoStream(&stream, tree.InfoStreamHeader()));
    EXPECT_EQ(Count(TakeLog(), "Guid collision saving stream to session"), 1);
    const auto names = EntryNames(session.SessionPath());
    EXPECT_EQ(std::count(names.begin(), names.end(), tree.InfoStreamHeader()->InfoStreamFileName()), 1);
    TStream* back = nullptr;
    ASSERT_TRUE(session.InfoStreamByHeader(tree.InfoStreamHeader(), back));
    // The stream comes back through the reference parameter and belongs to the caller, so it is
    // wrapped at once. It stands at position 0 and can be read from the start.
    std::unique_ptr<TStream> owned(back);
    EXPECT_EQ(owned->Position(), 0);
}

TEST_F(Session, BitmapCache) {
    TNVSSession session("App");
    const TGUID added = TGUID::NewGuid();
    session.AddBitmap(Picture(1), added);
    TZipFile::Repair(session.SessionPath());  // touches nothing: the archive is intact
    // The pointer is kept to prove the cache: a later lookup of the same GUID must return the same
    // object, not an equal one.
    TTMSFNCBitmap* cached = session.BitmapByGuid(added);
    EXPECT_EQ(cached->Data(), Picture(1)->Data());
    EXPECT_EQ(session.BitmapByGuid(added), cached);

    const TGUID absent = TGUID::NewGuid();
    TakeLog();
    // An unknown GUID gives an empty bitmap, not null and not an exception.
    TTMSFNCBitmap* empty = session.BitmapByGuid(absent);
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_EQ(session.BitmapByGuid(absent), empty) << "the empty image is cached too";
    // Exactly one line for two lookups: the second was answered from the cache and did not search
    // the archive again.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Bitmap not found BM/" + absent.ToString() + ".png"});

    // an image that was added is served from memory, whatever happens to the archive
    TFile::WriteAllText(session.SessionPath(), "gone");
    EXPECT_EQ(session.BitmapByGuid(added), cached);
    TZipFile zip;
    zip.Open(session.SessionPath(), zmWrite);  // put back an archive so that finishing works
    zip.Close();
}

// A path that does not exist still constructs a session, with an empty path, no steps and a null
// store. Each call that needs the store must then throw ESessionNoStore instead of using the null
// pointer.
TEST_F(Session, SessionWithoutStore) {
    TNVSSession session(TPath::Combine(FDir, "missing.kivosess"), true);
    EXPECT_EQ(session.SessionPath(), "");
    EXPECT_EQ(session.Steps()->Count(), 0);
    EXPECT_EQ(session.StartTime(), 0.0);
    EXPECT_EQ(session.SessionStore(), nullptr);
    TNVSSessionInfoStreamHeader header;
    TStream* stream = nullptr;
    TNVStepDiffAnalysis* analysis = nullptr;
    EXPECT_THROW(session.StepAdd(std::make_unique<TNVSSessionStepLog>("x", false)), ESessionNoStore);  // and freed
    EXPECT_THROW(session.AddStep("x", false), ESessionNoStore);
    EXPECT_THROW(session.AddBitmap(Picture(2), TGUID::NewGuid()), ESessionNoStore);
    EXPECT_THROW(session.AddScreenShot("F", Picture(3), false, ""), ESessionNoStore);
    // The stream is null as well, so the missing store has to be noticed before the stream is
    // touched.
    EXPECT_THROW(session.AddInfoStream(nullptr, &header), ESessionNoStore);
    EXPECT_THROW(session.SaveAppInfo(), ESessionNoStore);
    EXPECT_THROW(session.BitmapByGuid(TGUID::NewGuid()), ESessionNoStore);
    EXPECT_THROW(session.InfoStreamByHeader(&header, stream), ESessionNoStore);
    EXPECT_THROW(session.StepDiffAnalysis(TGUID::NewGuid(), analysis), ESessionNoStore);
    EXPECT_THROW(session.StoreRelease(), ESessionNoStore);
    EXPECT_THROW(session.StoreReset("x"), ESessionNoStore);
    // The refused steps must not stay behind in the list, which would leave memory and archive out
    // of step.
    EXPECT_EQ(session.Steps()->Count(), 0);
}

// Every kind of step, images and streams: written as they come (a complete archive after each
// addition), finished, reopened read-only and read back equal.
TEST_F(Session, LiveSessionIsReadBackEqual) {
    std::string path;
    std::vector<std::string> stepJson;
    std::vector<std::pair<TGUID, TBytes>> images;
    std::vector<std::pair<std::string, std::string>> streams;
    std::string records[5];
    std::vector<std::string> order;
    {
        TNVSSession session("Sample");
        path = session.SessionPath();
        // UnzipTest gives 0 for a good archive, -1 without unzip and a positive code for a bad
        // one, so only the last fails. An ASSERT inside the lambda leaves just the lambda; the
        // test carries on after a failure.
        auto check = [&] { ASSERT_EQ(UnzipTest(path) > 0, false) << "after " << EntryNames(path).back(); };
        session.AppInfo()->AppPath = "/opt/sample/KIVO.VCL";
        session.AppInfo()->WorkDir = "/home/user";
        session.SaveAppInfo();
        check();
        session.AddStep("Repository Loaded and Transformed", true);
        check();
        for (int i = 0; i < 2; ++i) {
            session.AddScreenShot("Form" + std::to_string(i), Picture(10 + i), true, "Session Started");
            check();
        }
        auto mark = std::make_unique<TNVSSessionBookmark>("Look here \"ä\"");
        mark->SetLevel(sblError);
        session.AddBookmark(std::move(mark));
        check();
        auto treeStep = std::make_unique<TNVSSessionStepInfoTree>("Export Plus : Button1", "json");
        // This pointer outlives the move below, since the session then owns the object. It is used
        // to add the stream first and to read the header near the end of the block.
        TNVSSessionStepInfoTree* tree = treeStep.get();
        TStringStream content("{\"$type\":\"TTMSFNCTreeView\",\"Nodes\":[]}");
        ASSERT_TRUE(session.AddInfoStream(&content, tree->InfoStreamHeader()));
        check();
        session.StepAdd(std::move(treeStep));
        check();
        auto exp = std::make_unique<TNVSSessionCompExport>("Export Button1", false);
        exp->SetTxtExport("object Button1: TButton\r\n  Caption = 'OK'\r\nend\r\n");
        session.StepAdd(std::move(exp));
        auto change = std::make_unique<TNVSSessionStepInspector>("Property changed", false);
        change->SetPropertyName("Caption");
        change->SetPreviousValue("OK");
        change->SetPropertyValue("Cancel");
        change->SetCompPath("frmMain|Panel1|}TButton{");
        auto diff = std::make_unique<TNVSSessionScreenDiff>("frmMain");
        // The GUIDs are the only link between the difference and its images, so each image is
        // added under the GUID already set in the step.
        diff->SetBeforeGuid(TGUID::NewGuid());
        diff->SetAfterGuid(TGUID::NewGuid());
        session.AddBitmap(Picture(20), diff->BeforeGuid());
        session.AddBitmap(Picture(21), diff->AfterGuid());
        change->ScreenDiffs()->Add(std::move(diff));
        session.StepAdd(std::move(change));
        check();

        // Starts at 1 to pass over the start step, so stepJson[0] belongs to the first stored
        // step. Seven steps are collected: message, two screenshots, bookmark, tree, component
        // export and inspector.
        for (int i = 1; i < session.Steps()->Count(); ++i) stepJson.push_back(Json(session.Steps()->Items(i)));
        // The manifest knows the images by the text of their GUIDs. The four of them (two
        // screenshots, one pair) are copied as bytes, because the bitmaps go away with the
        // session.
        for (auto& name : session.SessionStore()->Manifest()->Bitmaps()->ToStringArray())
            images.emplace_back(StringToGUID(name), session.BitmapByGuid(StringToGUID(name))->Data());
        streams.emplace_back(tree->InfoStreamHeader()->InfoStreamFileName(), content.DataString());
        TNVSSessionInfoBase* live[] = {session.AppInfo(), session.PathInfo(), session.OSInfo(), session.BuildInfo(), session.TimeInfo()};
        // The records are kept as JSON text for the same reason: the objects do not outlive this
        // block.
        for (int i = 0; i < 5; ++i) records[i] = Json(live[i]);
        order = EntryNames(path);
    }
    const std::string done = Finished(path);
    ASSERT_TRUE(TFile::Exists(done));
    // The live file is replaced, not copied: after finishing, only the new name exists.
    ASSERT_FALSE(TFile::Exists(path));
    EXPECT_EQ(UnzipTest(done) > 0, false);
    const auto names = EntryNames(done);
    // The application record comes sixth because SaveAppInfo was the first addition after the
    // constructor's five.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"sessioninfo.json", "buildinfo.json", "osinfo.json", "pathinfo.json", "timeinfo.json", "appinfo.json"}));
    EXPECT_EQ(names.back(), "manifest.json");
    // Finishing may add only the manifest, at the end; the entries written while the session ran
    // keep their order.
    order.push_back("manifest.json");
    EXPECT_EQ(names, order);

    // Discards what the live session logged, so that the last check of this test covers the
    // reading alone.
    TakeLog();
    TNVSSession back(done, true);
    EXPECT_EQ(back.SessionPath(), done);
    EXPECT_EQ(back.ApplicationName(), "Sample");
    ASSERT_EQ(back.Steps()->Count(), static_cast<int>(stepJson.size())) << "no in-memory start step of its own";
    // Comparing the JSON text covers all the stored properties of a step at once, including its ID
    // and the nested screen differences.
    for (size_t i = 0; i < stepJson.size(); ++i) EXPECT_EQ(Json(back.Steps()->Items(static_cast<int>(i))), stepJson[i]);
    for (auto& [guid, data] : images) EXPECT_EQ(back.BitmapByGuid(guid)->Data(), data);
    for (auto& [name, content] : streams) {
        TNVSSessionStepInfoTree* tree = nullptr;
        // Takes the first tree step, which is enough because the session was given just one.
        for (TNVSSessionStepBase* s : *back.Steps())
            if (!tree) tree = dynamic_cast<TNVSSessionStepInfoTree*>(s);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->InfoStreamHeader()->InfoStreamFileName(), name);
        TStream* s = nullptr;
        back.InfoStreamByHeader(tree->InfoStreamHeader(), s);
        std::unique_ptr<TStream> owned(s);
        const TBytes bytes = owned->ReadRemaining();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    }
    TNVSSessionInfoBase* restored[] = {back.AppInfo(), back.PathInfo(), back.OSInfo(), back.BuildInfo(), back.TimeInfo()};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Json(restored[i]), records[i]);
        // Both flags are needed: Reloaded tells that the record came from the archive, and Saved
        // that it exists there.
        EXPECT_TRUE(restored[i]->Reloaded());
        EXPECT_TRUE(restored[i]->Saved());
    }
    EXPECT_TRUE(TakeLog().empty());
}

// Writes an archive through the store itself, because a session would add its own records and so
// could not leave them out.
TEST_F(Session, ReadBackSkipsStepsThatCannotBeRestoredAndMissingRecords) {
    const std::string path = TPath::Combine(FDir, "KVS.x.kivoinsp");
    TNVSSession::RegisterJSONDependency();
    {
        TNVSupSessionStore store(path, "x");
        TNVSSessionStepLog a("a", false);
        // A bitmap step without an image is written like the others but cannot be rebuilt when
        // read. It stands between two good steps to show that reading goes on after the failure.
        TNVSSessionStepBitmap b("b", nullptr, false);
        TNVSSessionBookmark c("c");
        store.AddStep(&a);
        store.AddStepBitmap(&b);
        store.AddStep(&c);
        TNVSSessionAppInfo app(true);
        // Only the application record is stored; the others are left out on purpose. The end of
        // the block finishes the archive.
        store.AddInfoItem(&app);
    }
    TakeLog();
    TNVSSession back(Finished(path), false);
    // Three steps were written and two come back; the failed one is left out and leaves no null in
    // its place.
    EXPECT_EQ(back.Steps()->Count(), 2);
    const auto log = TakeLog();
    const std::vector<std::string> expected = {"TNVSSessionStepBitmap not in Step from Guid", "Error restoring Step from store"};
    // Ensures that the range of two lines taken below exists. It is a lower bound because the
    // lines about missing records follow those about the step.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 2), expected);
    EXPECT_TRUE(back.AppInfo()->Reloaded());
    // A missing record still gives a usable object, not null; the two flags tell that it was
    // neither stored nor read.
    EXPECT_FALSE(back.TimeInfo()->Saved());
    EXPECT_FALSE(back.TimeInfo()->Reloaded());
    EXPECT_EQ(Count(log, "Error restoring info item TNVSSessionAppTimeInfo ex:File not found in session"), 1);
}

// The program died: the ".kivoinsp" file has no manifest entry and its last addition is torn.
TEST_F(Session, UnfinishedDamagedArchiveIsReadBackWithWhatIsComplete) {
    std::string path, copy;
    std::vector<std::string> written;
    {
        TNVSSession session("Crash");
        path = session.SessionPath();
        session.AddStep("one", false);
        session.AddScreenShot("Main", Picture(5), true, "shot");
        session.AddStep("two", false);
        for (int i = 1; i < session.Steps()->Count(); ++i) written.push_back(Json(session.Steps()->Items(i)));
        // The file is read while the session is still open, so it has no manifest yet, just like
        // one left by a program that died.
        TBytes bytes = TFile::ReadAllBytes(path);
        // The record that ends a ZIP takes 22 bytes when it has no comment, so removing 30 also
        // cuts 8 bytes into the last directory entry. The entries themselves stay whole, which is
        // why all three steps can be expected back.
        bytes.resize(bytes.size() - 30);  // the end of the directory never made it
        copy = TPath::Combine(FDir, "crashed.kivoinsp");
        // Damaging a copy lets the original session finish its own file normally.
        TFile::WriteAllBytes(copy, bytes);
    }
    TakeLog();
    TNVSSession back(copy, true);
    // "one", the screenshot and "two"; the start step was never stored.
    ASSERT_EQ(back.Steps()->Count(), 3);
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(Json(back.Steps()->Items(static_cast<int>(i))), written[i]);
    // The name must come from the archive's contents, since the file itself is called "crashed".
    EXPECT_EQ(back.ApplicationName(), "Crash");
    const auto log = TakeLog();
    ASSERT_GE(log.size(), 2u);
    // The order of the two messages matters: the directory is rebuilt first, and only then can the
    // entries be listed to make a new manifest. Its 3 steps and 1 image match what was added
    // above.
    EXPECT_NE(log[0].find("is damaged; rebuilt the directory"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("has no manifest.json; rebuilt it from 3 steps, 1 images"), std::string::npos) << log[1];
    EXPECT_TRUE(TFile::Exists(copy)) << "a read-only session neither finishes nor moves the file";
    // Reading must not turn the damaged file into a finished one, even after the repair in memory.
    EXPECT_FALSE(TFile::Exists(Finished(copy)));
}
