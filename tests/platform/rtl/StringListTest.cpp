/*
 * Exercises TStringList as an indexed list, a sorted set, an owner of objects, a text and
 * delimited-text parser, a name and value table and a source of change events. The tests fill a
 * list, change it through its methods and compare ToStringArray with the expected lines. Settings
 * such as sorting, duplicates, case, delimiter and line break are state of the list and alter how
 * later calls behave, so they are set before the calls they should affect. Helper classes count
 * destructions and notifications, which makes ownership and event batching visible.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

namespace {

using Lines = std::vector<std::string>;

// The caller owns the returned list; the tests put it in a unique_ptr at once.
TStringList* Make(const Lines& ALines) {
    auto* l = new TStringList;
    l->AddStrings(ALines);
    return l;
}

// Counts its own destructions, to check object ownership.
class TTracked : public TObject {
public:
    explicit TTracked(int& ACounter) : FCounter(ACounter) {}
    ~TTracked() override { ++FCounter; }

private:
    // A reference, so the counter must outlive the object. The tests declare it before the list
    // that holds the objects.
    int& FCounter;
};

// Records change notifications.
class TWatcher : public TObject {
public:
    int Changes = 0, Changings = 0;
    void Change(TObject*) { ++Changes; }
    void Changing(TObject*) { ++Changings; }
};

std::string ReadFileBytes(const std::string& APath) {
    std::ifstream f(APath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(StringList, AddInsertDeleteAndIndexErrors) {
    TStringList l;
    EXPECT_EQ(l.Add("b"), 0);
    EXPECT_EQ(l.Add("c"), 1);
    l.Insert(0, "a");
    // An index equal to the count is valid for Insert and appends: with three lines present, "d"
    // goes to index 3.
    l.Insert(3, "d");
    EXPECT_EQ(l.ToStringArray(), (Lines{"a", "b", "c", "d"}));
    l.SetStrings(1, "B");
    EXPECT_EQ(l[1], "B");
    l.Delete(2);
    EXPECT_EQ(l.ToStringArray(), (Lines{"a", "B", "d"}));
    // Move takes the line out and puts it back at the target index, shifting those between,
    // whereas Exchange below swaps two lines and leaves the rest in place.
    l.Move(0, 2);
    EXPECT_EQ(l.ToStringArray(), (Lines{"B", "d", "a"}));
    l.Exchange(0, 2);
    EXPECT_EQ(l.ToStringArray(), (Lines{"a", "d", "B"}));
    Lines iterated;
    for (const std::string& s : l) iterated.push_back(s);
    EXPECT_EQ(iterated, l.ToStringArray());

    struct Case {
        const char* What;
        std::function<void()> Call;
        const char* Message;
    };
    // The list holds three lines here, so 0 to 2 are valid for access. The message must carry the
    // offending index: Exchange(0, 4) reports 4, not 0.
    const Case cases[] = {
        {"get past end", [&] { (void)l.Strings(3); }, "List index out of bounds (3)"},
        {"get negative", [&] { (void)l[-1]; }, "List index out of bounds (-1)"},
        {"put", [&] { l.SetStrings(7, "x"); }, "List index out of bounds (7)"},
        {"delete", [&] { l.Delete(3); }, "List index out of bounds (3)"},
        {"insert", [&] { l.Insert(5, "x"); }, "List index out of bounds (5)"},
        {"object", [&] { (void)l.Objects(9); }, "List index out of bounds (9)"},
        {"exchange", [&] { l.Exchange(0, 4); }, "List index out of bounds (4)"},
    };
    for (const auto& c : cases) {
        try {
            c.Call();
            // Reached only if the call returns normally; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << c.What << ": no exception";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message, c.Message) << c.What;
        }
    }
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, IndexOfFollowsCaseSensitivity) {
    for (bool sorted : {false, true}) {
        std::unique_ptr<TStringList> l(Make({"Beta", "alpha", "Gamma"}));
        l->SetSorted(sorted);
        EXPECT_EQ(l->IndexOf("ALPHA") >= 0, true) << "sorted=" << sorted;
        EXPECT_EQ(l->IndexOf("delta"), -1);
        // Case sensitivity changes after the list is filled and, in the second pass, already
        // sorted. Lookups must follow the new rule at once and still find the exact spelling.
        l->SetCaseSensitive(true);
        EXPECT_EQ(l->IndexOf("ALPHA"), -1) << "sorted=" << sorted;
        EXPECT_GE(l->IndexOf("alpha"), 0);
    }
}

TEST(StringList, SortedListKeepsOrderAndAppliesDuplicates) {
    struct Case {
        TDuplicates Dup;
        Lines Expected;
        bool Raises;
    };
    // Case is ignored, so "banana" equals the "Banana" at index 1. dupIgnore keeps the three
    // lines, dupAccept puts the new one in front of its equal, and dupError throws and leaves the
    // list as it was.
    const Case cases[] = {
        {dupIgnore, {"apple", "Banana", "cherry"}, false},
        {dupAccept, {"apple", "banana", "Banana", "cherry"}, false},
        {dupError, {"apple", "Banana", "cherry"}, true},
    };
    for (const auto& c : cases) {
        TStringList l(c.Dup, true, false);
        l.Add("cherry");
        l.Add("Banana");
        l.Add("apple");
        if (c.Raises) {
            EXPECT_THROW(l.Add("banana"), EListError);
        } else {
            const int index = l.Add("banana");
            EXPECT_EQ(index, 1) << "dupIgnore answers the index of the line already there";
        }
        EXPECT_EQ(l.ToStringArray(), c.Expected) << static_cast<int>(c.Dup);
    }

    TStringList l(dupIgnore, true, false);
    l.Add("b");
    // In a sorted list the order decides the position, so Insert and SetStrings at a chosen index
    // are refused, even where the index would suit the order.
    EXPECT_THROW(l.Insert(0, "a"), EListError);
    EXPECT_THROW(l.SetStrings(0, "a"), EListError);
    int at = -1;
    EXPECT_FALSE(l.Find("a", at));
    EXPECT_EQ(at, 0) << "Find gives the insertion place when absent";

    TStringList unsortedDup;  // duplicates only matter while sorted
    unsortedDup.SetDuplicates(dupError);
    unsortedDup.Add("x");
    EXPECT_NO_THROW(unsortedDup.Add("x"));

    std::unique_ptr<TStringList> late(Make({"c", "A", "b"}));
    // Turning sorting on reorders lines that are already there, not just later additions.
    late->SetSorted(true);
    EXPECT_EQ(late->ToStringArray(), (Lines{"A", "b", "c"}));
    // The order is the same under both rules here: "A" comes before "b" whether or not case
    // counts.
    late->SetCaseSensitive(true);
    EXPECT_EQ(late->ToStringArray(), (Lines{"A", "b", "c"}));
}

TEST(StringList, ObjectsAndOwnership) {
    int freed = 0;
    {
        // The single true makes the list own its objects, so removing a line or destroying the
        // list frees them.
        TStringList l(true);
        l.AddObject("one", new TTracked(freed));
        l.AddObject("two", new TTracked(freed));
        l.AddObject("three", new TTracked(freed));
        TObject* two = l.Objects(1);
        EXPECT_EQ(l.IndexOfObject(two), 1);
        // Deleting "one" frees its object and shifts "two" to index 0, which is the object the
        // SetObjects call below replaces.
        l.Delete(0);
        EXPECT_EQ(freed, 1);
        l.SetObjects(0, new TTracked(freed));  // replacing an owned object frees the old one
        EXPECT_EQ(freed, 2);
        l.Move(0, 1);  // moving keeps the object
        EXPECT_EQ(freed, 2);
    }
    // Four objects were created: one was freed by Delete, one by the replacement and two by the
    // list's destructor.
    EXPECT_EQ(freed, 4);

    int kept = 0;
    // This object lives on the stack, so the list must not free it; the count is checked while it
    // is still alive.
    TTracked a(kept);
    {
        TStringList l;  // not owning: objects are references only
        l.AddObject("a", &a);
        l.Clear();
    }
    EXPECT_EQ(kept, 0);
}

TEST(StringList, TextUsesLineBreakAndReadsAnyBreak) {
    struct Case {
        std::string In;
        Lines Expected;
    };
    // CR, LF and CR LF each end one line. A break at the end closes the last line without adding
    // an empty one, so "a\n\n" gives "a" and one empty line. In "x\n\ry" the LF and CR are in the
    // wrong order to pair, so they count as two breaks.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},
        {"\r\n", {""}},
        {"", {}},
        {"x\n\ry", {"x", "", "y"}},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.In);
        EXPECT_EQ(l.ToStringArray(), c.Expected) << testing::PrintToString(c.In);
    }
    std::unique_ptr<TStringList> l(Make({"a", "", "b"}));
    EXPECT_EQ(l->Text(), "a\r\n\r\nb\r\n");
    l->SetLineBreak("\n");
    EXPECT_EQ(l->Text(), "a\n\nb\n");
    // This drops just the final break; the breaks between lines stay.
    l->SetTrailingLineBreak(false);
    EXPECT_EQ(l->Text(), "a\n\nb");
}

TEST(StringList, CommaAndDelimitedText) {
    struct Case {
        std::string In;
        Lines Expected;
    };
    // Inside quotes a doubled quote stands for one. Blanks around an item are dropped, and a
    // trailing comma adds an empty last item. Empty input gives no lines, while a quoted empty
    // string gives one empty line.
    const Case reads[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"a b\",c", {"a b", "c"}},
        {"a b,c", {"a", "b", "c"}},  // blanks separate outside quotes
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"  a , b  ", {"a", "b"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const auto& c : reads) {
        TStringList l;
        l.SetCommaText(c.In);
        EXPECT_EQ(l.ToStringArray(), c.Expected) << c.In;
    }
    // Here In is the expected output. A lone empty line is written as two quotes, because an empty
    // text would read back as no lines at all; an empty line between others needs none.
    const Case writes[] = {
        {"a,b", {"a", "b"}},
        {"\"a b\",\"x,y\",\"q\"\"\"", {"a b", "x,y", "q\""}},
        {"\"\"", {""}},
        {"a,,b", {"a", "", "b"}},
    };
    for (const auto& c : writes) {
        TStringList l;
        l.AddStrings(c.Expected);
        EXPECT_EQ(l.CommaText(), c.In);
        TStringList back;
        back.SetCommaText(l.CommaText());
        EXPECT_EQ(back.ToStringArray(), c.Expected) << "round trip of " << c.In;
    }

    TStringList l;
    l.SetDelimiter(';');
    l.SetQuoteChar('\'');
    // Strict mode makes the delimiter the sole separator, so blanks stay part of the item. The
    // quotes are still needed around "c;d", which contains the delimiter.
    l.SetStrictDelimiter(true);
    l.SetDelimitedText(" a b ;'c;d'");
    EXPECT_EQ(l.ToStringArray(), (Lines{" a b ", "c;d"}));
    EXPECT_EQ(l.DelimitedText(), " a b ;'c;d'");
    // In comma form the blanks force quotes around the first item, while the semicolon is an
    // ordinary character and "c;d" needs none.
    EXPECT_EQ(l.CommaText(), "\" a b \",c;d") << "the comma form ignores the list's delimiter settings";
}

TEST(StringList, NamesAndValues) {
    std::unique_ptr<TStringList> l(Make({"Host=example.org", "Port=8080", "plain", "Empty="}));
    EXPECT_EQ(l->Names(0), "Host");
    // A line without a separator has no name. Values answers an empty string both for an empty
    // value and for a missing name; IndexOfName can tell them apart.
    EXPECT_EQ(l->Names(2), "");
    // The name is matched without regard to case: "host" finds "Host".
    EXPECT_EQ(l->Values("host"), "example.org");
    EXPECT_EQ(l->Values("Empty"), "");
    EXPECT_EQ(l->Values("missing"), "");
    EXPECT_EQ(l->ValueFromIndex(1), "8080");
    // An existing name is changed in place and keeps its index; an unknown name is appended as a
    // new line.
    l->SetValues("Port", "9090");
    l->SetValues("User", "me=you");
    EXPECT_EQ(l->ToStringArray(), (Lines{"Host=example.org", "Port=9090", "plain", "Empty=", "User=me=you"}));
    EXPECT_EQ(l->Values("User"), "me=you") << "only the first separator splits";
    l->SetValues("Host", "");
    EXPECT_EQ(l->IndexOfName("Host"), -1) << "an empty value deletes the line";
    l->AddPair("K", "V");
    EXPECT_EQ(l->Strings(l->Count() - 1), "K=V");
}

TEST(StringList, FilesAndStreamsRoundTripWithCrLf) {
    const std::string dir = MakeTempDir("kivo-strings");
    std::unique_ptr<TStringList> l(Make({"first", "", "caf\xC3\xA9 \\path\\x"}));
    l->SaveToFile(dir + "/lines.txt");
    // The file has CR LF after each line, the last included, and the UTF-8 bytes and single
    // backslashes are written unchanged.
    EXPECT_EQ(ReadFileBytes(dir + "/lines.txt"), "first\r\n\r\ncaf\xC3\xA9 \\path\\x\r\n");
    TStringList back;
    // Loading must replace the content, so this line has to be gone afterwards.
    back.Add("stale");
    back.LoadFromFile(dir + "/lines.txt");
    EXPECT_EQ(back.ToStringArray(), l->ToStringArray());

    struct Case {
        std::string Bytes;
        Lines Expected;
    };
    const Case cases[] = {
        {"one\ntwo\n", {"one", "two"}},
        {"\xEF\xBB\xBFone\r\ntwo", {"one", "two"}},  // byte-order mark skipped
    };
    for (const auto& c : cases) {
        TStringStream s(c.Bytes);
        TStringList r;
        r.LoadFromStream(&s);
        EXPECT_EQ(r.ToStringArray(), c.Expected);
    }
    TStringStream tail("skip|a\nb");
    // Skips the five bytes of "skip|", leaving "a\nb" to be read.
    tail.SetPosition(5);
    TStringList r;
    r.LoadFromStream(&tail);
    EXPECT_EQ(r.ToStringArray(), (Lines{"a", "b"})) << "reading starts at the stream's position";
    TStringStream out;
    r.SaveToStream(&out);
    EXPECT_EQ(out.DataString(), "a\r\nb\r\n");
    EXPECT_THROW(r.LoadFromFile(dir + "/absent.txt"), EFOpenError);
}

TEST(StringList, AssignCopiesLinesObjectsAndOrderRules) {
    TObject marker;
    TStringList src(dupError, true, true);
    // Added first, "b" moves to index 1 once "a" is sorted in before it, and its object must move
    // along.
    src.AddObject("b", &marker);
    src.Add("a");
    TStringList dst;
    dst.Add("old");
    dst.Assign(&src);
    EXPECT_EQ(dst.ToStringArray(), (Lines{"a", "b"}));
    EXPECT_EQ(dst.Objects(1), &marker);
    EXPECT_TRUE(dst.Sorted());
    EXPECT_TRUE(dst.CaseSensitive());
    EXPECT_EQ(dst.Duplicates(), dupError);
    EXPECT_TRUE(dst.Equals(&src));
    // The lines of src are already in dst, so adding them again breaks the duplicate rule.
    EXPECT_THROW(dst.AddStrings(&src), EListError) << "the copied dupError rule applies";

    TStringList self;
    self.AddStrings(Lines{"x", "y"});
    // The source grows while it is being read, so the number of lines to copy must be settled
    // beforehand or the loop would never end.
    self.AddStrings(&self);  // adding a list to itself doubles it once
    EXPECT_EQ(self.ToStringArray(), (Lines{"x", "y", "x", "y"}));
}

TEST(StringList, ChangeEventsFireOncePerBatch) {
    // Declared before the list so that it is destroyed after it; the events are bound to its
    // address.
    TWatcher w;
    TStringList l;
    l.OnChange.Bind(&w, &TWatcher::Change, "Change");
    l.OnChanging.Bind(&w, &TWatcher::Changing, "Changing");
    l.Add("a");
    l.Add("b");
    EXPECT_EQ(w.Changes, 2);
    EXPECT_EQ(w.Changings, 2);
    l.BeginUpdate();
    l.Add("c");
    l.Delete(0);
    l.SetText("x\ny\nz");
    EXPECT_EQ(w.Changes, 2) << "no event inside an update";
    l.EndUpdate();
    // The three edits inside the update count as one: both counters go from 2 to 3.
    EXPECT_EQ(w.Changes, 3);
    EXPECT_EQ(w.Changings, 3);
    l.SetCommaText("p,q");
    EXPECT_EQ(w.Changes, 4) << "a whole-text assignment is one change";
}

TEST(StringList, IsAPersistentClassForPublishedProperties) {
    TStringList l;
    EXPECT_TRUE(l.InheritsFrom(TStrings::ClassInfo()));
    EXPECT_TRUE(l.InheritsFrom(TPersistent::ClassInfo()));
    EXPECT_EQ(TStringList::ClassInfo()->UnitName, "System.Classes");
}
