// The session store: archive names and entries, the manifest and comment, finishing, restoring,
// and recovery of torn archives.
#include <sys/stat.h>

#include <memory>
#include <random>

#include "SessionFixture.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "vcl/Timer.h"

namespace {

// Makes repeatable bytes: the same size and seed give the same data. Noise hardly compresses, so
// an entry stays about as large as ASize. The bytes are no real picture, and the tests only
// compare them.
std::unique_ptr<TTMSFNCBitmap> NoiseBitmap(size_t ASize, unsigned ASeed) {
    std::mt19937 rng(ASeed);
    TBytes data(ASize);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    return std::make_unique<TTMSFNCBitmap>(std::move(data));
}

// Gives the name a live archive gets when it is finished. ".kivoinsp" has nine characters, so
// "KVS.App.x.kivoinsp" becomes "KVS.App.x.kivosess"; ALive must end in that extension.
std::string Finished(const std::string& ALive) { return ALive.substr(0, ALive.size() - 9) + ".kivosess"; }

}  // namespace

class Store : public SessionFixture {
protected:
    // The default name has the live extension, which makes the store finish and rename the
    // archive; tests pass another name to avoid that.
    std::string LivePath(const std::string& AName = "KVS.App.x.kivoinsp") { return TPath::Combine(FDir, AName); }
};

TEST_F(Store, LiveStoreStartsWithTheSessionInfoEntry) {
    // StartTime is taken from the clock, so it is frozen to let the whole entry be compared as
    // text.
    FreezeClock(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    const std::string path = LivePath();
    auto store = std::make_unique<TNVSupSessionStore>(path, "App");
    // The entry is already on disk while the store is open, before anything has been added.
    EXPECT_EQ(EntryNames(path), std::vector<std::string>{"sessioninfo.json"});
    const std::string info = EntryText(path, "sessioninfo.json");
    EXPECT_EQ(info, "{\"$type\":\"TNVSupSessionInfo\",\"ApplicationName\":\"App\",\"StartTime\":" +
                        FloatToStrInvariant(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)) + ",\"Version\":1}");
    EXPECT_EQ(store->HeartBeat()->Interval(), 30000);
    EXPECT_TRUE(store->HeartBeat()->Enabled());
    // A positive result counts as a damaged archive; zero or a negative result passes.
    EXPECT_EQ(UnzipTest(path) > 0, false);
}

TEST_F(Store, AdditionsManifestAndComment) {
    const std::string path = LivePath();
    auto store = std::make_unique<TNVSupSessionStore>(path, "App");
    TNVSSessionStepLog one("one", false);
    TNVSSessionBookmark two("two");
    store->AddStep(&one);
    // Given a bookmark, AddStepBitmap adds just the step's record: the entry list below has no
    // image entry for it.
    store->AddStepBitmap(&two);
    EXPECT_EQ(ArchiveComment(path), "") << "steps do not touch the comment";
    const TGUID image = TGUID::NewGuid();
    // The store takes over the bitmap, and unlike a step this addition writes the manifest to the
    // archive comment at once, including the steps added before it.
    store->AddBitmap(image, NoiseBitmap(500, 1));
    EXPECT_EQ(EntryNames(path), (std::vector<std::string>{"sessioninfo.json", "Step/" + one.ID(), "Step/" + two.ID(),
                                                          "BM/" + image.ToString() + ".png"}));
    const std::string afterBitmap = ArchiveComment(path);
    EXPECT_EQ(afterBitmap, Json(store->Manifest()));
    EXPECT_EQ(Keys(afterBitmap), (std::vector<std::string>{"$type", "ApplicationName", "Bitmaps", "EndTime", "InfoStreams", "StartTime", "StepInfos"}));
    EXPECT_NE(afterBitmap.find("\"StepInfos\":[{\"$type\":\"TNVSupSessionStepInfo\",\"ClassTypeName\":\"TNVSSessionStepLog\",\"ID\":\"" +
                               one.ID() + "\"},{\"$type\":\"TNVSupSessionStepInfo\",\"ClassTypeName\":\"TNVSSessionBookmark\""),
              std::string::npos)
        << afterBitmap;
    EXPECT_NE(afterBitmap.find("\"Bitmaps\":[\"" + image.ToString() + "\"]"), std::string::npos);

    TNVSSessionStepLog three("three", false);
    store->AddStep(&three);
    EXPECT_EQ(ArchiveComment(path), afterBitmap) << "a step waits for the next heartbeat";
    // Calls the timer's handler directly instead of waiting for the 30-second interval; it accepts
    // a null sender.
    store->HeartBeatTick(nullptr);
    EXPECT_NE(ArchiveComment(path).find(three.ID()), std::string::npos);
    EXPECT_EQ(store->Manifest()->StepInfos()->Count(), 3);
    // The manifest line keeps the class as a name; ClassInst turns it back into the class.
    EXPECT_EQ(store->Manifest()->StepInfos()->Items(2)->ClassInst(), TNVSSessionStepLog::ClassInfo());

    TNVSSessionStepInfoTree tree("t", "json");
    TStringStream content("{\"tree\":1}");
    content.SetPosition(4);  // the whole stream is stored, from its start
    store->AddInfoStream(tree.InfoStreamHeader(), &content);
    EXPECT_EQ(EntryText(path, tree.InfoStreamHeader()->InfoStreamFileName()), "{\"tree\":1}");
    // Info streams are listed by their entry name with folder and extension, while bitmaps are
    // listed by GUID.
    EXPECT_EQ(store->Manifest()->InfoStreams()->ToStringArray(), std::vector<std::string>{tree.InfoStreamHeader()->InfoStreamFileName()});
    TStream* read = nullptr;
    ASSERT_TRUE(store->GetInfoStream(tree.InfoStreamHeader(), read));
    // The stream handed out belongs to the caller, so it is put under a smart pointer right away.
    // Its ten bytes are the whole of {"tree":1}.
    std::unique_ptr<TStream> owned(read);
    EXPECT_EQ(owned->Size(), 10);
    // This header has a new GUID and was not added, so its file name can't match an entry.
    TNVSSessionInfoStreamHeader missing;
    missing.SetInfoStreamExtension("json");
    try {
        store->GetInfoStream(&missing, read);
        FAIL();
    } catch (const ESessionInfoStreamNotFound& e) {
        EXPECT_EQ(e.Message, "InfoStream not found in store" + missing.InfoStreamFileName());
    }
}

TEST_F(Store, LongManifestIsCutInTheCommentButWholeInTheEntry) {
    const std::string path = LivePath();
    // The name alone is longer than 65535 bytes, the most that the 16-bit length field of a ZIP
    // comment can express.
    const std::string name(70000, 'n');
    {
        TNVSupSessionStore store(path, name);
        // A bitmap is added because that writes the comment immediately, so the cut can be seen
        // without a heartbeat.
        store.AddBitmap(TGUID::NewGuid(), NoiseBitmap(10, 2));
        const std::string comment = ArchiveComment(path);
        EXPECT_EQ(comment.size(), 65535u);
        // The comment is a plain prefix of the manifest, so after the cut it is no longer complete
        // JSON; the entry written on finishing is what can be loaded.
        EXPECT_EQ(comment, Json(store.Manifest()).substr(0, 65535));
        EXPECT_EQ(UnzipTest(path) > 0, false);
    }
    TNVSupSessionManifest finished;
    TTMSFNCPersistence::LoadSettingsFromString(&finished, EntryText(Finished(path), "manifest.json"));
    EXPECT_EQ(finished.ApplicationName(), name) << "the entry holds the whole manifest";
    EXPECT_EQ(finished.Bitmaps()->Count(), 1);
}

TEST_F(Store, FinishingAddsTheManifestAndRenames) {
    const std::string path = LivePath();
    {
        // The inner scope matters: the store's destructor finishes the archive, so the manifest
        // entry and the new name are there only after the closing brace.
        TNVSupSessionStore store(path, "App");
        TNVSSessionStepLog step("s", false);
        store.AddStep(&step);
    }
    EXPECT_FALSE(TFile::Exists(path));
    const std::string done = Finished(path);
    ASSERT_TRUE(TFile::Exists(done));
    const auto names = EntryNames(done);
    // The manifest goes in last, when no more steps or images can follow.
    EXPECT_EQ(names.back(), "manifest.json");
    EXPECT_EQ(UnzipTest(done) > 0, false);

    // Read-only: nothing is written, nothing moves.
    struct stat before{}, after{};
    ::stat(done.c_str(), &before);
    const TBytes bytes = TFile::ReadAllBytes(done);
    {
        // Opened by path alone, the store reads the manifest back and writes nothing, so it has no
        // heartbeat timer.
        TNVSupSessionStore reader(done);
        EXPECT_EQ(reader.Manifest()->StepInfos()->Count(), 1);
        EXPECT_EQ(reader.Manifest()->ApplicationName(), "App");
        EXPECT_EQ(reader.HeartBeat(), nullptr);
    }
    ::stat(done.c_str(), &after);
    EXPECT_EQ(TFile::ReadAllBytes(done), bytes);
    // The modification time would show a rewrite that left the same bytes behind.
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

    // Another extension: no manifest entry, no rename.
    const std::string other = LivePath("plain.zip");
    { TNVSupSessionStore store(other, "App"); }
    EXPECT_EQ(EntryNames(other), std::vector<std::string>{"sessioninfo.json"});
}

TEST_F(Store, FailedFinishStillCompletesAndKeepsTheLiveFile) {
    // the move fails: a folder holds the finished name
    const std::string path = LivePath();
    TDirectory::CreateDirectory(Finished(path));
    // The file inside keeps the folder from being empty, so the move can't simply replace it.
    TFile::WriteAllText(TPath::Combine(Finished(path), "x"), "x");
    { TNVSupSessionStore store(path, "App"); }
    EXPECT_TRUE(TFile::Exists(path));
    // The manifest is there although the move failed, so it is written before the rename. The
    // archive is then complete under its live name.
    EXPECT_EQ(EntryNames(path).back(), "manifest.json");
    auto log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("SessionStore::FinishStore"), std::string::npos);

    // the manifest cannot be written: the archive's folder is gone
    const std::string dir = TPath::Combine(FDir, "gone");
    TDirectory::CreateDirectory(dir);
    const std::string lost = TPath::Combine(dir, "KVS.a.kivoinsp");
    {
        TNVSupSessionStore store(lost, "App");
        // Deleting the folder while the store is alive makes finishing fail inside the destructor,
        // which must log the error rather than let it escape.
        TDirectory::Delete(dir, true);
    }
    EXPECT_FALSE(TFile::Exists(Finished(lost)));
    EXPECT_NE(TakeLog().back().find("SessionStore::FinishStore"), std::string::npos);
}

TEST_F(Store, RestoringStepsAndRecords) {
    const std::string path = LivePath("hand.zip");
    // The records below are written before any store exists, so the registration is done here.
    TNVSSession::RegisterJSONDependency();
    TNVSSessionStepLog log("backslash", true);
    TNVSSessionBookmark mark("mark");
    TNVSSessionStepBitmap bitmapStep("bm", nullptr, false);
    const TGUID image = TGUID::NewGuid(), lostStep = TGUID::NewGuid();
    {
        TZipFile zip;
        zip.Open(path, zmWrite);
        zip.Add(Json(&log), "Step\\" + log.ID());  // only the backslash form
        zip.Add(Json(&mark), "Step/" + mark.ID());
        // Folder, GUID and extension differ in case from the name the store looks for, "BM/" with
        // the GUID and ".png".
        zip.Add(TBytes{1, 2, 3}, "bm/" + LowerCase(image.ToString()) + ".PNG");
        // The record stops before the value of Level, so loading it fails halfway.
        zip.Add(std::string("{\"$type\":\"TNVSSessionBookmark\",\"Level\":"), "Step/" + lostStep.ToString());
        zip.Close();
    }
    // a finished archive's manifest, added last
    TNVSupSessionManifest manifest("Hand");
    // The order of these six lines matters, since the checks below use their index: a backslash
    // entry, a normal one, a class that StepFromGuid doesn't build, an unknown class, a cut record
    // and a step without an entry.
    manifest.AddStep(log.IDGUID(), "TNVSSessionStepLog");
    manifest.AddStep(mark.IDGUID(), "TNVSSessionBookmark");
    manifest.AddStep(bitmapStep.IDGUID(), "TNVSSessionStepBitmap");
    manifest.AddStep(TGUID::NewGuid(), "TNoSuchStep");
    manifest.AddStep(lostStep, "TNVSSessionBookmark");
    manifest.AddStep(TGUID::NewGuid(), "TNVSSessionStepLog");
    {
        TZipFile zip;
        zip.Open(path, zmReadWrite);
        zip.Add(Json(&manifest), "manifest.json");
        zip.Close();
    }
    TNVSupSessionStore store(path);
    auto* lines = store.Manifest()->StepInfos();
    ASSERT_EQ(lines->Count(), 6);
    // Drops what was logged while opening, so the exact log comparisons below see only the restore
    // calls.
    TakeLog();

    std::unique_ptr<TNVSSessionStepLog> first = store.StepFromGuid(lines->Items(0));
    EXPECT_EQ(Json(first.get()), Json(&log)) << "found under the backslash name";
    std::unique_ptr<TNVSSessionStepLog> second = store.StepFromGuid(lines->Items(1));
    // The return type is the base class, but the object is of the class named in the manifest
    // line.
    EXPECT_EQ(second->ClassName(), "TNVSSessionBookmark");
    EXPECT_EQ(Json(second.get()), Json(&mark));
    try {
        store.StepFromGuid(lines->Items(2));
        FAIL();
    } catch (const ESessionStepFromStoreUnknown& e) {
        EXPECT_EQ(e.Message, "Class not in Factory method");
    }
    // A name with no class behind it ends in the same exception as a known class that can't be
    // built, and each leaves one log line.
    EXPECT_THROW(store.StepFromGuid(lines->Items(3)), ESessionStepFromStoreUnknown);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"TNVSSessionStepBitmap not in Step from Guid", "TNoSuchStep not in Step from Guid"}));

    std::unique_ptr<TNVSSessionStepLog> broken = store.StepFromGuid(lines->Items(4));
    // StepFromGuid returned a step despite the broken record and logged once. Reading the same
    // record into that step returns false and logs again, hence two equal lines.
    EXPECT_FALSE(store.StepFromStream(lines->Items(4), broken.get()));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Json Load error", "Json Load error"}));
    std::unique_ptr<TNVSSessionStepLog> missing = store.StepFromGuid(lines->Items(5));
    EXPECT_NE(missing->ID(), lines->Items(5)->ID()) << "keeps its constructor's values";
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"stream error"});

    std::unique_ptr<TTMSFNCBitmap> found = store.GetBitmap(image);
    EXPECT_EQ(found->Data(), (TBytes{1, 2, 3})) << "entry names are matched without case";
    const TGUID absent = TGUID::NewGuid();
    // A missing image gives an empty bitmap rather than a null pointer, so callers test IsEmpty.
    std::unique_ptr<TTMSFNCBitmap> empty = store.GetBitmap(absent);
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Bitmap not found BM/" + absent.ToString() + ".png"});

    TNVSSessionAppTimeInfo time(false);
    // The archive has no entry for this item. The error is logged instead of thrown, and both
    // flags stay false.
    store.RestoreInfoItem(&time);
    EXPECT_FALSE(time.Saved());
    EXPECT_FALSE(time.Reloaded());
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Error restoring info item TNVSSessionAppTimeInfo ex:File not found in session"});
}

TEST_F(Store, ArchiveWithoutManifestOrSessionInfoIsRefused) {
    const std::string path = LivePath("other.zip");
    TZipFile zip;
    zip.Open(path, zmWrite);
    // A valid archive whose one entry has nothing to do with a session; further down the same path
    // holds a file that is no archive. Both are refused with the same exception.
    zip.Add(TBytes{1}, "x");
    zip.Close();
    EXPECT_THROW(TNVSupSessionStore store(path), EZipException);
    TFile::WriteAllText(path, "not a zip at all");
    EXPECT_THROW(TNVSupSessionStore store(path), EZipException);
}

// A torn addition (the writer killed in the middle) is cut at every byte; the read-only store
// recovers the archive each time and every step and image added before is read back intact.
TEST_F(Store, EveryCutOfAnAdditionKeepsEverythingAddedBefore) {
    const std::string path = LivePath();
    auto store = std::make_unique<TNVSupSessionStore>(path, "App");
    std::vector<std::unique_ptr<TNVSSessionStepLog>> steps;
    std::vector<std::pair<TGUID, TBytes>> images;
    for (int i = 0; i < 2; ++i) {
        steps.push_back(std::make_unique<TNVSSessionStepLog>("step " + std::to_string(i), false));
        store->AddStep(steps.back().get());
        // AddBitmap takes the bitmap away, so its bytes are kept here and the store is given a
        // second bitmap built from them.
        images.emplace_back(TGUID::NewGuid(), NoiseBitmap(300, static_cast<unsigned>(i))->Data());
        store->AddBitmap(images.back().first, std::make_unique<TTMSFNCBitmap>(images.back().second));
    }
    const TBytes before = TFile::ReadAllBytes(path);
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "image addition" : "step addition");
        // Both rounds start from the same bytes. The file changes beneath the store, so the store
        // lets go of its archive before the next addition.
        TFile::WriteAllBytes(path, before);
        store->ReleaseZip();
        if (kind == 0) {
            store->AddBitmap(TGUID::NewGuid(), NoiseBitmap(800, 99));
        } else {
            TNVSSessionStepLog extra("extra", false);
            store->AddStep(&extra);
        }
        const TBytes after = TFile::ReadAllBytes(path);
        // the addition is written where the old central directory began
        size_t end = before.size() - 22;
        while (end > 0 && !(before[end] == 'P' && before[end + 1] == 'K' && before[end + 2] == 5 && before[end + 3] == 6)) --end;
        // Bytes 16 to 19 of the end record hold the central directory's offset, lowest byte first:
        // 10 02 00 00 in hex is 0x210, or 528. The top byte is widened before the shift so it
        // can't overflow an int.
        const size_t start = before[end + 16] | (before[end + 17] << 8) | (before[end + 18] << 16) | (size_t(before[end + 19]) << 24);
        const std::string torn = LivePath("torn.kivoinsp");
        int checked = 0;
        for (size_t cut = start; cut < after.size(); ++cut) {
            TBytes bytes(after.begin(), after.begin() + static_cast<ptrdiff_t>(cut));
            // An addition overwrites the old directory in place, so up to the old length the old
            // tail is still behind the cut. With 1000 old bytes, a cut at 850 keeps old bytes 850
            // to 999; a cut at 1200 just ends the file there.
            if (cut < before.size()) bytes.insert(bytes.end(), before.begin() + static_cast<ptrdiff_t>(cut), before.end());
            TFile::WriteAllBytes(torn, bytes);
            TNVSupSessionStore reader(torn);
            auto* lines = reader.Manifest()->StepInfos();
            // At least two, because a late cut may leave the added step readable as well; the
            // first two lines must still be the original steps in order.
            ASSERT_GE(lines->Count(), 2) << "cut " << cut;
            for (int i = 0; i < 2; ++i) {
                std::unique_ptr<TNVSSessionStepLog> step = reader.StepFromGuid(lines->Items(i));
                ASSERT_EQ(Json(step.get()), Json(steps[static_cast<size_t>(i)].get())) << "cut " << cut;
                std::unique_ptr<TTMSFNCBitmap> image = reader.GetBitmap(images[static_cast<size_t>(i)].first);
                ASSERT_EQ(image->Data(), images[static_cast<size_t>(i)].second) << "cut " << cut;
            }
            ++checked;
        }
        // Without this, a wrong start offset could leave the loop with few or no cuts and the test
        // would pass without checking much.
        EXPECT_GT(checked, 100);
    }
    TakeLog();
}
