// Screen-difference analysis: the document format, its errors, and the session's cache.
#include <memory>

#include "SessionFixture.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiff.h"

namespace {

// Checks how a step's screen-difference document is parsed and how a session serves it. Load
// passes a JSON text through a string stream into a fresh TNVStepDiffAnalysis; a parse error
// leaves as an exception and the unique_ptr frees the partly filled object. Two tests go through
// Load with well-formed and malformed texts. The last one puts entries into a finished session
// archive and asks StepDiffAnalysis for them, so lookup, parsing and caching are seen together.
std::unique_ptr<TNVStepDiffAnalysis> Load(const std::string& AJson) {
    auto analysis = std::make_unique<TNVStepDiffAnalysis>();
    TStringStream stream(AJson);
    analysis->JsonLoad(&stream);
    return analysis;
}

}  // namespace

using DiffAnalysis = SessionFixture;

TEST_F(DiffAnalysis, DocumentIsReadAsGiven) {
    auto a = Load("[{\"ScreenName\":\"Main\",\"Score\":0.93,\"Diffs\":[{\"x\":10,\"y\":20,\"w\":30,\"h\":40},{\"x\":5,\"y\":5,\"w\":-2,\"h\":-3}]},"
                  "{\"ScreenName\":\"Other\",\"Score\":1},{\"ScreenName\":\"Empty\",\"Score\":0.5,\"Diffs\":[]}]");
    EXPECT_EQ(a->ScreenCount(), 3);
    TNVSScreenDiffInfo* info = nullptr;
    ASSERT_TRUE(a->ScreenDiffInfo("Main", info));
    EXPECT_DOUBLE_EQ(info->Score, 0.93);
    ASSERT_NE(info->Diffs, nullptr);
    ASSERT_EQ(info->Diffs->size(), 2u);
    // Position and size become edges: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ((*info->Diffs)[0], RectF(10, 20, 40, 60));
    // A negative size is kept as given: 5 - 2 = 3 and 5 - 3 = 2, so Right lies left of Left.
    EXPECT_EQ((*info->Diffs)[1], RectF(5, 5, 3, 2)) << "not normalised";
    ASSERT_TRUE(a->ScreenDiffInfo("Other", info));
    // A screen without a Diffs field has a null list, while "Diffs":[] gives an empty one, so
    // callers must test the pointer before using it.
    EXPECT_EQ(info->Diffs, nullptr);
    EXPECT_DOUBLE_EQ(info->Score, 1.0);
    ASSERT_TRUE(a->ScreenDiffInfo("Empty", info));
    ASSERT_NE(info->Diffs, nullptr);
    EXPECT_TRUE(info->Diffs->empty());
    EXPECT_FALSE(a->ScreenDiffInfo("main", info)) << "names compare with case";
    // A failed lookup also clears the caller's pointer; the entry found before does not linger in
    // it.
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(Load("[]")->ScreenCount(), 0);
    // The loaded screens are not published properties: the object's own JSON holds just its type
    // name.
    EXPECT_EQ(a->JSON(), "{\"$type\":\"TNVStepDiffAnalysis\"}");
}

TEST_F(DiffAnalysis, DocumentsOffTheFormatFail) {
    // Fields are read by position, so a known name in the wrong place fails just like an unknown
    // one.
    const struct {
        const char* Json;
        const char* Message;
    } cases[] = {
        {"[{\"Score\":1,\"ScreenName\":\"a\"}]", "Name expected"},
        {"[{\"ScreenName\":\"a\",\"Score\":1,\"Extra\":2}]", "End of an object expected but number found"},
        {"[{\"ScreenName\":\"a\",\"Score\":1,\"Diffs\":[{\"y\":1,\"x\":2,\"w\":3,\"h\":4}]}]", "Name expected"},
        {"[{\"ScreenName\":\"a\",\"Score\":1},", "End of JSON input reached."},
        {"{}", "Beginning of an array expected but beginning of an object found"},
        {"[{\"ScreenName\":\"a\",\"Score\":1},{\"ScreenName\":\"a\",\"Score\":0}]", "Duplicates not allowed"},
    };
    for (auto& c : cases) {
        try {
            Load(c.Json);
            ADD_FAILURE() << c.Json;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.Message) << c.Json;
        }
    }
}

TEST_F(DiffAnalysis, SessionCachesFoundAnalysesOnly) {
    std::string path;
    TGUID step = TGUID::NewGuid(), other = TGUID::NewGuid(), broken = TGUID::NewGuid();
    {
        // The inner scope ends the live session before its finished archive is opened by path
        // below.
        TNVSSession live("Diff");
        path = live.SessionPath();
    }
    path = path.substr(0, path.size() - 9) + ".kivosess";
    auto addEntry = [&](const TGUID& AStep, const std::string& AJson) {
        TZipFile zip;
        // Each call opens and closes the archive itself, so the entry is on disk before a session
        // looks for it.
        zip.Open(path, zmReadWrite);
        zip.Add(AJson, "Analysis/ScreenDiff/" + AStep.ToString());
        zip.Close();
    };
    addEntry(step, "[{\"ScreenName\":\"Main\",\"Score\":1}]");
    addEntry(broken, "[{\"Score\":1}]");

    TNVSSession session(path, true);
    TNVStepDiffAnalysis* first = nullptr;
    ASSERT_TRUE(session.StepDiffAnalysis(step, first));
    ASSERT_NE(first, nullptr);
    TNVSScreenDiffInfo* info = nullptr;
    EXPECT_TRUE(first->ScreenDiffInfo("Main", info));

    TNVStepDiffAnalysis* none = first;
    EXPECT_FALSE(session.StepDiffAnalysis(other, none));
    EXPECT_EQ(none, nullptr);
    // A malformed entry raises the reader's exception instead of counting as not found.
    EXPECT_THROW(session.StepDiffAnalysis(broken, none), ETMSFNCJSONReaderException);

    // The archive changes under the session: the cached analysis stays, the missing one is looked up again.
    addEntry(other, "[]");
    TNVStepDiffAnalysis* again = nullptr;
    ASSERT_TRUE(session.StepDiffAnalysis(step, again));
    EXPECT_EQ(again, first) << "read from the archive once";
    ASSERT_TRUE(session.StepDiffAnalysis(other, again));
    EXPECT_EQ(again->ScreenCount(), 0);
    EXPECT_FALSE(again->ScreenDiffInfo("Main", info));
}
