/*
 * Checks that new GUIDs are well formed and differ from each other, that text and value convert
 * both ways, and that malformed text is refused. MatchesForm compares text with a pattern
 * character by character and so tests ToString without relying on the parser. The parsing tests
 * then use fixed texts whose fields are known.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "rtl/GUID.h"

namespace {
// Checked by hand instead of std::regex, whose code trips GCC 12's maybe-uninitialized warning under
// the sanitizers: 'X' is an upper-case hex digit, 'Y' one of 8, 9, A, B; other characters stand as is.
bool MatchesForm(const std::string& text) {
    static const std::string form = "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}";
    // Equal lengths are required first, which keeps text[i] in range in the loop.
    if (text.size() != form.size()) return false;
    for (size_t i = 0; i < form.size(); ++i) {
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        // The 4 in the pattern is matched literally, which fixes the version digit at index 15. Y
        // at index 20 allows only the four variant digits.
        if (form[i] == 'X' ? !hex : form[i] == 'Y' ? std::string("89AB").find(c) == std::string::npos : c != form[i])
            return false;
    }
    return true;
}
}  // namespace

TEST(GUID, NewGuidsAreRandomVersion4AndBraced) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const TGUID g = TGUID::NewGuid();
        const std::string text = g.ToString();
        // ASSERT stops at the first malformed text instead of reporting up to 1000 of them.
        ASSERT_TRUE(MatchesForm(text)) << text;
        EXPECT_EQ(g.Version(), 4);
        EXPECT_FALSE(g.IsEmpty());
        seen.insert(text);
    }
    // A set drops duplicates, so a full count of 1000 means that no value came twice.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(GUID, TextRoundTripAndComparison) {
    const TGUID logger = StringToGUID("{C7C7A512-2BB6-43E9-95C3-6CB46AE176FE}");
    EXPECT_EQ(logger.D1, 0xC7C7A512u);
    EXPECT_EQ(logger.D2, 0x2BB6);
    EXPECT_EQ(logger.D3, 0x43E9);
    // D4 holds the last eight bytes in text order, across the final dash: 95 C3 and then 6C to FE.
    EXPECT_EQ(logger.D4[0], 0x95);
    EXPECT_EQ(logger.D4[7], 0xFE);
    EXPECT_EQ(logger.ToString(), "{C7C7A512-2BB6-43E9-95C3-6CB46AE176FE}");
    EXPECT_EQ(StringToGUID("{c7c7a512-2bb6-43e9-95c3-6cb46ae176fe}"), logger) << "lower case reads too";
    EXPECT_EQ(TGUID::Empty().ToString(), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_TRUE(StringToGUID("{00000000-0000-0000-0000-000000000000}").IsEmpty());

    const TGUID a = TGUID::NewGuid(), b = TGUID::NewGuid();
    EXPECT_EQ(StringToGUID(a.ToString()), a);
    EXPECT_NE(a, b);
    // For two different values exactly one direction of the comparison may be true, as ordered
    // containers need.
    EXPECT_NE(a < b, b < a);
    // The value a is inserted twice, so a size of 2 shows that hashing and equality agree.
    std::unordered_set<TGUID> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

TEST(GUID, BadTextRaisesConvertError) {
    // Several rows have the correct length of 38, so a length check alone isn't enough. The sign
    // row matters because C number parsers such as strtoul accept a leading plus.
    const char* bad[] = {
        "",
        "C7C7A512-2BB6-43E9-95C3-6CB46AE176FE",      // no braces
        "{C7C7A512-2BB6-43E9-95C3-6CB46AE176F}",     // one digit short
        "{C7C7A512-2BB6-43E9-95C3-6CB46AE176FEE}",   // one digit long
        "{C7C7A512-2BB6-43E9-95C36CB46AE176FE0}",    // dash moved
        "{C7C7A512-2BB6-43E9-95C3-6CB46AE176FG}",    // not hex
        "{C7C7A512 2BB6-43E9-95C3-6CB46AE176FE}",    // blank for dash
        "(C7C7A512-2BB6-43E9-95C3-6CB46AE176FE)",    // wrong brackets
        "{+7C7A512-2BB6-43E9-95C3-6CB46AE176FE}",    // sign
    };
    for (const char* text : bad) {
        // Starting from a random value shows that a failed Try call leaves its output alone.
        TGUID g = TGUID::NewGuid();
        const TGUID before = g;
        EXPECT_FALSE(TryStringToGUID(text, g)) << text;
        EXPECT_EQ(g, before);
        try {
            StringToGUID(text);
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "'" + std::string(text) + "' is not a valid GUID value");
        }
    }
}
