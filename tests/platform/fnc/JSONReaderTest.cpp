// The forward-only JSON reader: walking documents, skipping, and its errors.
#include <gtest/gtest.h>

#include "fnc/TMSFNCJSONReader.h"

using Tok = TTMSFNCJSONToken;

// Reads must follow the document's order: a name before its value, and a matching end call for
// each array or object begun. Commas and colons are passed over by the reader itself.
TEST(JSONReader, WalksADocumentTokenByToken) {
    TTMSFNCJSONReader r(" [ {\"ScreenName\":\"Main \\u00e4\\uD83D\\uDE00\", \"Score\": 0.75, \"Diffs\":[{\"x\":-1,\"y\":2e1}]},\n"
                        "{\"ok\":true,\"no\":false,\"nil\":null} ] ");
    r.ReadBeginArray();
    ASSERT_TRUE(r.HasNext());
    r.ReadBeginObject();
    // Peek only looks: the same name is still there for ReadName.
    EXPECT_EQ(r.Peek(), Tok::Name);
    EXPECT_EQ(r.ReadName(), "ScreenName");
    // The two escapes D83D and DE00 form one surrogate pair, U+1F600, which becomes a single
    // four-byte UTF-8 sequence.
    EXPECT_EQ(r.ReadString(), "Main \xC3\xA4\xF0\x9F\x98\x80");
    EXPECT_EQ(r.ReadName(), "Score");
    EXPECT_DOUBLE_EQ(r.ReadDouble(), 0.75);
    EXPECT_EQ(r.Peek(), Tok::Name);
    EXPECT_EQ(r.ReadName(), "Diffs");
    EXPECT_EQ(r.Peek(), Tok::BeginArray);
    r.ReadBeginArray();
    r.ReadBeginObject();
    EXPECT_EQ(r.ReadName(), "x");
    EXPECT_EQ(r.ReadInteger(), -1);
    EXPECT_EQ(r.ReadName(), "y");
    EXPECT_EQ(r.ReadInteger(), 20) << "an integral number in exponent form";
    r.ReadEndObject();
    EXPECT_EQ(r.Peek(), Tok::EndArray);
    r.ReadEndArray();
    r.ReadEndObject();
    // Only the outer array is still open here.
    EXPECT_EQ(r.Depth(), 1);
    r.ReadBeginObject();
    EXPECT_EQ(r.ReadName(), "ok");
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_EQ(r.ReadName(), "no");
    EXPECT_FALSE(r.ReadBoolean());
    EXPECT_EQ(r.ReadName(), "nil");
    r.ReadNull();
    // False at the closing brace, which is not consumed and still has to be read.
    EXPECT_FALSE(r.HasNext());
    r.ReadEndObject();
    EXPECT_FALSE(r.HasNext());
    r.ReadEndArray();
    EXPECT_EQ(r.Peek(), Tok::EndDocument);
}

TEST(JSONReader, SkipValueSkipsNestedValuesAndNameValuePairs) {
    TTMSFNCJSONReader r("{\"a\":{\"b\":[1,[2,{\"c\":3}]]},\"d\":\"e\",\"f\":4}");
    r.ReadBeginObject();
    r.SkipValue();  // a name with its value
    EXPECT_EQ(r.ReadName(), "d");
    // The name has been read already, so this skips only its value "e".
    r.SkipValue();
    EXPECT_EQ(r.ReadName(), "f");
    EXPECT_EQ(r.ReadInt64(), 4);
    r.ReadEndObject();
}

TEST(JSONReader, StreamIsReadFromItsPosition) {
    TStringStream s("ignored[1]");
    // Seven is the length of "ignored", so reading starts at the bracket.
    s.SetPosition(7);
    TTMSFNCJSONReader r(&s);
    r.ReadBeginArray();
    EXPECT_EQ(r.ReadInteger(), 1);
    r.ReadEndArray();
}

// Each case makes the reads that lead up to the fault and compares the whole message. Numbers are
// checked against the type asked for: 3000000000 is above 2147483647, so ReadInteger refuses it,
// and 1.5 is no integer for ReadInt64.
TEST(JSONReader, ErrorsNameWhatWentWrong) {
    const struct {
        const char* Text;
        std::function<void(TTMSFNCJSONReader&)> Walk;
        const char* Message;
    } cases[] = {
        // a key that is not the expected one is not read: the next read fails
        {"{\"Score\":1,\"ScreenName\":\"a\"}", [](auto& r) { r.ReadBeginObject(); r.ReadName(); r.ReadName(); }, "Name expected"},
        {"{\"a\" 1}", [](auto& r) { r.ReadBeginObject(); r.ReadName(); r.ReadInteger(); }, "Colon expected"},
        {"{\"a\":1", [](auto& r) { r.ReadBeginObject(); r.ReadName(); r.ReadInteger(); r.ReadEndObject(); }, "Unterminated object"},
        {"[1 2]", [](auto& r) { r.ReadBeginArray(); r.ReadInteger(); r.ReadInteger(); }, "Unterminated array"},
        {"[1,", [](auto& r) { r.ReadBeginArray(); r.ReadInteger(); r.ReadInteger(); }, "End of JSON input reached."},
        {"[-]", [](auto& r) { r.ReadBeginArray(); r.ReadInteger(); }, "Value expected but invalid character found"},
        {"[1.]", [](auto& r) { r.ReadBeginArray(); r.ReadDouble(); }, "Value expected but invalid character found"},
        {"[nul]", [](auto& r) { r.ReadBeginArray(); r.ReadNull(); }, "Value expected but invalid character found"},
        {"[truex]", [](auto& r) { r.ReadBeginArray(); r.ReadBoolean(); }, "Value expected but invalid character found"},
        {"\"\\u12G4\"", [](auto& r) { r.ReadString(); }, "Value expected but invalid character found"},
        {"   ", [](auto& r) { r.Peek(); }, "End of JSON input reached."},
        {"[\"a\"]", [](auto& r) { r.ReadBeginArray(); r.ReadInteger(); }, "Number expected but string found"},
        {"[1]", [](auto& r) { r.ReadBeginObject(); }, "Beginning of an object expected but beginning of an array found"},
        {"[3000000000]", [](auto& r) { r.ReadBeginArray(); r.ReadInteger(); }, "'3000000000' is not a valid integer value"},
        {"[1.5]", [](auto& r) { r.ReadBeginArray(); r.ReadInt64(); }, "'1.5' is not a valid integer value"},
    };
    for (auto& c : cases) {
        TTMSFNCJSONReader r(c.Text);
        try {
            c.Walk(r);
            // Reached only if the walk did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error for " << c.Text;
        } catch (const ETMSFNCJSONReaderException& e) {
            EXPECT_EQ(e.Message, c.Message) << c.Text;
        }
    }
}

TEST(JSONReader, NestingIsLimitedTo255Levels) {
    // Builds nothing but nested arrays, and SkipValue has to enter all of them: 255 levels pass,
    // one more throws.
    auto walk = [](int ALevels) {
        TTMSFNCJSONReader r(std::string(ALevels, '[') + std::string(ALevels, ']'));
        r.SkipValue();
    };
    EXPECT_NO_THROW(walk(255));
    try {
        walk(256);
        ADD_FAILURE();
    } catch (const ETMSFNCJSONReaderException& e) {
        EXPECT_EQ(e.Message, "Maximum level of nested structured reached.");
    }
}

TEST(JSONReader, LoneSurrogatesBecomeReplacementCharacters) {
    // Three broken pairs: a high surrogate before a plain letter, a low one alone, and a high one
    // before an escape that is no low surrogate. Each gives one U+FFFD, and the character after it
    // is kept.
    TTMSFNCJSONReader r("[\"\\uD83Dx\",\"\\uDE00\",\"\\uD83D\\u0041\"]");
    r.ReadBeginArray();
    EXPECT_EQ(r.ReadString(), "\xEF\xBF\xBDx");
    EXPECT_EQ(r.ReadString(), "\xEF\xBF\xBD");
    // The literal is split because a hex escape takes in all hex digits that follow, and "A" is
    // one.
    EXPECT_EQ(r.ReadString(), "\xEF\xBF\xBD" "A");
}
