// Session steps: their records in the JSON form, constructors and display strings.
#include <memory>

#include "SessionFixture.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"

namespace {
const std::string kTimeTag = "<FONT color=\"#003399\"  face=\"Consolas\" >";
}

// Adds the session's JSON registration to the fixture's set-up, so the tests can write and read
// the records of single steps without building a TNVSSession.
class Steps : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        TNVSSession::RegisterJSONDependency();
    }
};

TEST_F(Steps, LogStepRecordIsExactWhateverTheDecimalSeparator) {
    // With a comma as decimal separator, a writer that followed the locale would put
    // "45291,5428240741" into the record and break the JSON. The expected text keeps the point.
    FormatSettings.DecimalSeparator = ',';
    TNVSSessionStepLog step("Session Started", true);
    step.SetDTS(45291.5428240741);
    // The constructor makes the ID, so the expected text takes it from the step; the rest is
    // literal. DTS counts days with the time as fraction: 0.5428240741 of a day is 46900 seconds,
    // or 13:01:40.
    EXPECT_EQ(Json(&step), "{\"$type\":\"TNVSSessionStepLog\",\"DTS\":45291.5428240741,\"ID\":\"" + step.IDGUID().ToString() +
                               "\",\"StepMessage\":\"Session Started\",\"SysGenerated\":true}");
    step.SetStepMessage("say \"hä\"");
    EXPECT_NE(Json(&step).find("\"StepMessage\":\"say \\\"h\\u00E4\\\"\""), std::string::npos);
}

TEST_F(Steps, EveryRecordHasItsKeysInArchiveOrder) {
    auto inspector = std::make_unique<TNVSSessionStepInspector>("m", false);
    // One pair, so that the ScreenDiffs array has an element whose nested form can be checked
    // below.
    inspector->ScreenDiffs()->Add(std::make_unique<TNVSSessionScreenDiff>("Main"));
    auto stream = std::make_unique<TNVSSessionStepInfoStream>("m", "json");
    // The keys of a plain step. "$type" leads and the others are in alphabetical order, so a
    // subclass's own keys fall in between: Level lands between ID and StepMessage.
    const std::vector<std::string> base = {"$type", "DTS", "ID", "StepMessage", "SysGenerated"};
    // Held as TObject because the table mixes steps with the stream header and the screen diff,
    // whose records have no DTS or ID.
    struct {
        std::unique_ptr<TObject> Step;
        std::vector<std::string> Keys;
    } cases[] = {
        {std::make_unique<TNVSSessionStepLog>("m", false), base},
        {std::make_unique<TNVSSessionScreenShot>("F", "m", false), {"$type", "BitmapString", "DTS", "FormName", "ID", "StepMessage", "SysGenerated"}},
        {std::make_unique<TNVSSessionBookmark>("m"), {"$type", "DTS", "ID", "Level", "StepMessage", "SysGenerated"}},
        {std::make_unique<TNVSSessionStepInfoStream>("m", "json"), {"$type", "DTS", "ID", "InfoStreamHeader", "StepMessage", "SysGenerated"}},
        {std::make_unique<TNVSSessionStepInfoTree>("m", "json"), {"$type", "DTS", "ID", "InfoStreamHeader", "StepMessage", "SysGenerated"}},
        {std::make_unique<TNVSSessionInfoStreamHeader>(), {"$type", "InfoStreamExtension", "InfoStreamGuidString"}},
        {std::make_unique<TNVSSessionStepBitmap>("m", nullptr, false), {"$type", "BitmapGuid", "DTS", "ID", "StepMessage", "SysGenerated"}},
        {std::make_unique<TNVSSessionCompExport>("m", false), {"$type", "DTS", "ID", "StepMessage", "SysGenerated", "TxtExport"}},
        {std::move(inspector), {"$type", "CompPath", "DTS", "ID", "PreviousValue", "PropertyName", "PropertyValue", "ScreenDiffs", "StepMessage", "SysGenerated"}},
        {std::make_unique<TNVSSessionScreenDiff>("S"), {"$type", "AfterGuidStr", "BeforeGuidStr", "ScreenName"}},
    };
    for (auto& c : cases) EXPECT_EQ(Keys(Json(c.Step.get())), c.Keys) << c.Step->ClassName();

    // the nested records carry their own "$type" and key order
    const std::string json = Json(cases[8].Step.get());
    // Index 8 is the inspector's row, so a row inserted before it shifts the index. The pair was
    // given only a name; its two empty GUIDs are written as zeros, not left out.
    EXPECT_NE(json.find("\"ScreenDiffs\":[{\"$type\":\"TNVSSessionScreenDiff\",\"AfterGuidStr\":\"{00000000-0000-0000-0000-000000000000}\","
                        "\"BeforeGuidStr\":\"{00000000-0000-0000-0000-000000000000}\",\"ScreenName\":\"Main\"}]"),
              std::string::npos)
        << json;
    EXPECT_NE(Json(stream.get()).find("\"InfoStreamHeader\":{\"$type\":\"TNVSSessionInfoStreamHeader\",\"InfoStreamExtension\":\"json\","
                                      "\"InfoStreamGuidString\":\"" + stream->InfoStreamHeader()->InfoStreamGuid().ToString() + "\"}"),
              std::string::npos);
}

TEST_F(Steps, RecordsReadBackIntoEqualSteps) {
    auto inspector = std::make_unique<TNVSSessionStepInspector>("Changed", false);
    inspector->SetPropertyName("Caption");
    inspector->SetPreviousValue("Old");
    inspector->SetPropertyValue("Neü \"x\"");
    // Bars and unbalanced-looking braces inside a string value must not be taken for JSON
    // structure when the record is read.
    inspector->SetCompPath("Form1|Panel1|}TButton{");
    auto pair = std::make_unique<TNVSSessionScreenDiff>("Main");
    pair->SetBeforeGuid(TGUID::NewGuid());
    pair->SetAfterGuid(TGUID::NewGuid());
    // The list takes ownership of the pair, so a plain pointer is kept for the comparison; it
    // stays valid while the inspector lives.
    const TNVSSessionScreenDiff* diff = pair.get();
    inspector->ScreenDiffs()->Add(std::move(pair));
    // The target starts with an ID of its own, so the equal IDs below show that loading replaces
    // what the constructor set.
    auto back = std::make_unique<TNVSSessionStepInspector>("", false);
    TTMSFNCPersistence::LoadSettingsFromString(back.get(), Json(inspector.get()));
    EXPECT_EQ(Json(back.get()), Json(inspector.get()));
    EXPECT_EQ(back->IDGUID(), inspector->IDGUID());
    ASSERT_EQ(back->ScreenDiffs()->Count(), 1);
    EXPECT_EQ(back->ScreenDiffs()->Items(0)->AfterGuid(), diff->AfterGuid());

    // An inspector record without pairs empties the list of a step that holds some.
    auto empty = std::make_unique<TNVSSessionStepInspector>("", false);
    EXPECT_NE(Json(empty.get()).find("\"ScreenDiffs\":[]"), std::string::npos);
    // The target still holds the pair from the first load, so a count of zero shows that loading
    // replaces the list instead of appending to it.
    TTMSFNCPersistence::LoadSettingsFromString(back.get(), Json(empty.get()));
    EXPECT_EQ(back->ScreenDiffs()->Count(), 0);

    // Keys in another order, and extra keys, fill the same properties.
    auto log = std::make_unique<TNVSSessionStepLog>("", false);
    // The values differ from those the constructor was given, so each one must come from the
    // record. The unknown key holds an array, which has to be skipped as a whole before
    // StepMessage is reached.
    TTMSFNCPersistence::LoadSettingsFromString(
        log.get(), "{\"$type\":\"TNVSSessionStepLog\",\"SysGenerated\":true,\"Extra\":[1,2],\"StepMessage\":\"m\",\"DTS\":45000.25,"
                   "\"ID\":\"{0A1B2C3D-0000-4000-8000-00000000000F}\"}");
    EXPECT_EQ(log->StepMessage(), "m");
    EXPECT_TRUE(log->SysGenerated());
    EXPECT_DOUBLE_EQ(log->DTS(), 45000.25);
    EXPECT_EQ(log->ID(), "{0A1B2C3D-0000-4000-8000-00000000000F}");
    // Here "$type" is not the first key, and the record is refused. In the next check it comes
    // first with the same odd class name, and the error comes from converting the GUID instead.
    EXPECT_THROW(TTMSFNCPersistence::LoadSettingsFromString(log.get(), "{\"ID\":\"{0A1B2C3D-0000-4000-8000-00000000000F}\",\"$type\":\"x\"}"),
                 ETMSFNCPersistenceException);
    EXPECT_THROW(TTMSFNCPersistence::LoadSettingsFromString(log.get(), "{\"$type\":\"x\",\"ID\":\"not a guid\"}"), EConvertError);
}

TEST_F(Steps, ConstructorsSetWhatTheySay) {
    // With the clock standing still both steps get the same DTS, so their IDs can't be told apart
    // by time and must be unique by themselves.
    FreezeClock(EncodeDateTime(2024, 3, 5, 14, 7, 9, 42));
    TNVSSessionStepLog a("x", false), b("x", false);
    EXPECT_NE(a.IDGUID(), b.IDGUID()) << "same millisecond, different IDs";
    EXPECT_EQ(a.DTS(), b.DTS());
    EXPECT_FALSE(a.SysGenerated());

    TNVSSessionScreenShot shot("Form1", "m", true);
    EXPECT_FALSE(shot.BitmapGuid().IsEmpty());
    EXPECT_NE(shot.BitmapGuid(), shot.IDGUID());
    EXPECT_EQ(shot.FormName(), "Form1");

    // A bookmark is built from its message alone; the constructor chooses the Info level and marks
    // it as system generated.
    TNVSSessionBookmark mark("Saved");
    EXPECT_EQ(mark.Level(), sblInfo);
    EXPECT_TRUE(mark.SysGenerated());

    TNVSSessionStepInfoTree tree("Export", "json");
    EXPECT_TRUE(tree.SysGenerated());
    EXPECT_EQ(tree.InfoStreamHeader()->InfoStreamFileName(), "InfoStreams/" + tree.InfoStreamHeader()->InfoStreamGuid().ToString() + ".json");
    // A header built without an extension still gets a GUID, and its file name keeps the dot at
    // the end.
    TNVSSessionInfoStreamHeader bare;
    EXPECT_EQ(bare.InfoStreamFileName(), "InfoStreams/" + bare.InfoStreamGuid().ToString() + ".");

    // The two GUIDs of a pair stay empty until they are set, whereas the bitmap step below gets
    // its GUID even when it is given no bitmap.
    TNVSSessionScreenDiff diff("Main");
    EXPECT_TRUE(diff.BeforeGuid().IsEmpty());
    EXPECT_TRUE(diff.AfterGuid().IsEmpty());
    TNVSSessionStepBitmap bm("m", nullptr, false);
    EXPECT_FALSE(bm.BMGuid().IsEmpty());
    TNVSSessionCompExport exp("m", false);
    EXPECT_EQ(exp.TxtExport(), "");
}

TEST_F(Steps, DisplayStringsFollowTheMarkUp) {
    // The 42 milliseconds must appear padded to three digits, as ".042".
    FreezeClock(EncodeDateTime(2024, 3, 5, 14, 7, 9, 42));
    FormatSettings.TimeSeparator = ':';
    TNVSSessionStepLog log("abc", false);
    EXPECT_EQ(log.DisplayString(), kTimeTag + "14:07:09.042</FONT> :: abc");
    // The report text puts " : " between the time prefix and the message. The prefix already ends
    // in a space, hence the two spaces after "::".
    EXPECT_EQ(log.ReportHtmlText(), kTimeTag + "14:07:09.042</FONT> ::  : abc");
    FormatSettings.TimeSeparator = '.';
    EXPECT_EQ(log.DTSString(), kTimeTag + "14.07.09.042</FONT> :: ") << "the locale's time separator";
    FormatSettings.TimeSeparator = ':';

    TNVSSessionBookmark mark("Saved");
    EXPECT_EQ(mark.DisplayString(), kTimeTag + "14:07:09.042</FONT> :: Info : Saved");
    mark.SetLevel(sblError);
    EXPECT_EQ(mark.DisplayString(), kTimeTag + "14:07:09.042</FONT> :: Error : Saved");
    // The report text leaves the level out, so a bookmark at Error level reads like a plain step.
    EXPECT_EQ(mark.ReportHtmlText(), log.DTSString() + " : Saved");

    TNVSSessionScreenShot shot("Form1", "Session Started", true);
    EXPECT_EQ(shot.DisplayString(), log.DTSString() + "Session Started Form1 Screen Shot ");
    TNVSSessionStepInfoTree tree("Export Plus : x", "json");
    EXPECT_EQ(tree.DisplayString(), log.DTSString() + "Export Plus : x");

    TNVSSessionStepInspector step("Prop", false);
    step.SetPropertyName("Caption");
    step.SetPreviousValue("a");
    step.SetPropertyValue("b");
    step.SetCompPath("Form1|Panel1");
    EXPECT_EQ(step.DisplayString(),
              log.DTSString() + "Prop<BR><FONT color=\"#800000\"><B>Property Changed:</B> Caption</FONT><BR>"
                                "<FONT color=\"#993366\"><B>Before:</B> a</FONT><BR><FONT color=\"#0000FF\"><B>After:</B> b</FONT>"
                                " <BR> path= Form1 <FONT color=\"#FF0000\">\\</FONT> Panel1");
    // The inspector step gives no report text, even with its property, values and path filled in.
    EXPECT_EQ(step.ReportHtmlText(), "");
}

TEST_F(Steps, ComponentDisplayPath) {
    const std::string sep = " <FONT color=\"#FF0000\">\\</FONT> ";
    // The path is split at the bars. A last part wrapped as "}TButton{" loses its braces and is
    // coloured; with just the opening "}" it stays as it is. Three parts give two separators, and
    // an empty path gives an empty string.
    const struct {
        const char* Path;
        std::string Display;
    } cases[] = {
        {"Form1|Panel1|}TButton{", "Form1" + sep + "Panel1" + sep + "<FONT color=\"#800000\">TButton</FONT>"},
        {"Form1|Panel1", "Form1" + sep + "Panel1"},
        {"Form1|}TButton", "Form1" + sep + "}TButton"},
        {"", ""},
    };
    for (auto& c : cases) {
        TNVSSessionStepInspector step("", false);
        step.SetCompPath(c.Path);
        EXPECT_EQ(step.CompDisplayPath(), c.Display) << c.Path;
    }
}
