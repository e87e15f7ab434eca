/*
 * Implements lists of text lines, each with an optional object pointer. The base class builds
 * searching, name and value pairs, text and delimited forms, loading and saving on a few virtual
 * storage methods, and the string list supplies these over a vector. Edits made inside BeginUpdate
 * and EndUpdate count as one change, so the string list fires OnChanging when the outermost pair
 * opens and OnChange when it closes. A sorted string list finds lines and insertion points by
 * binary search, so its lines must stay ordered by CompareStrings; inserting, replacing or moving
 * a line by index is refused there.
 */
#include "rtl/StringList.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "rtl/Streams.h"

KIVO_IMPLEMENT_CLASS(TStrings, "System.Classes")
KIVO_IMPLEMENT_CLASS(TStringList, "System.Classes")

// [SECTION] TStrings: storage defaults

void TStrings::Put(int AIndex, const std::string& AValue) {
    TObject* obj = GetObject(AIndex);
    BeginUpdate();
    Delete(AIndex);
    InsertObject(AIndex, AValue, obj);
    EndUpdate();
}

// Defaults for storage that keeps no objects: reading gives null and storing does nothing.
TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}

void TStrings::Error(const char* AFormat, int AIndex) const { throw EListError(Format(AFormat, AIndex)); }

int TStrings::CompareStrings(std::string_view A, std::string_view B) const { return CompareText(A, B); }

// [SECTION] TStrings: lines and objects

int TStrings::Add(const std::string& AValue) { return AddObject(AValue, nullptr); }

// Appends at the old count and returns that index. TStringList overrides this, because in a sorted
// list the line's place depends on its text.
int TStrings::AddObject(const std::string& AValue, TObject* AObject) {
    const int index = Count();
    InsertObject(index, AValue, AObject);
    return index;
}

void TStrings::InsertObject(int AIndex, const std::string& AValue, TObject* AObject) {
    BeginUpdate();
    Insert(AIndex, AValue);
    if (AObject) PutObject(AIndex, AObject);
    EndUpdate();
}

int TStrings::AddPair(const std::string& AName, const std::string& AValue) {
    return Add(AName + FNameValueSeparator + AValue);
}

void TStrings::AddStrings(const TStrings* AStrings) {
    if (!AStrings) return;
    const int n = AStrings->Count();  // read first: AStrings may be this list
    BeginUpdate();
    for (int i = 0; i < n; ++i) AddObject(AStrings->Get(i), AStrings->GetObject(i));
    EndUpdate();
}

void TStrings::AddStrings(const std::vector<std::string>& AStrings) {
    BeginUpdate();
    for (const auto& s : AStrings) Add(s);
    EndUpdate();
}

// Copies the text settings as well as the lines. Objects are copied as pointers, so both lists
// then refer to the same ones.
void TStrings::Assign(TPersistent* ASource) {
    auto* src = As<TStrings>(ASource);
    if (!src) {
        TPersistent::Assign(ASource);
        return;
    }
    // Clear below would empty the source too if it were this list.
    if (src == this) return;
    BeginUpdate();
    Clear();
    FLineBreak = src->FLineBreak;
    FTrailingLineBreak = src->FTrailingLineBreak;
    FDelimiter = src->FDelimiter;
    FQuoteChar = src->FQuoteChar;
    FNameValueSeparator = src->FNameValueSeparator;
    FStrictDelimiter = src->FStrictDelimiter;
    AddStrings(src);
    EndUpdate();
}

void TStrings::Exchange(int AIndex1, int AIndex2) {
    BeginUpdate();
    TObject* o1 = GetObject(AIndex1);
    TObject* o2 = GetObject(AIndex2);
    // A copy is needed, because the first Put overwrites this line before it is written to the
    // other index.
    std::string s1 = Get(AIndex1);
    Put(AIndex1, Get(AIndex2));
    PutObject(AIndex1, o2);
    Put(AIndex2, s1);
    PutObject(AIndex2, o1);
    EndUpdate();
}

// ANewIndex is the line's index once the move is done, since the insertion follows the removal:
// moving 0 to 2 in a, b, c gives b, c, a.
void TStrings::Move(int ACurIndex, int ANewIndex) {
    if (ACurIndex == ANewIndex) return;
    BeginUpdate();
    const std::string s = Get(ACurIndex);
    TObject* obj = GetObject(ACurIndex);
    // Detaches the object from the line first, so that Delete finds none there; obj carries it to
    // the new place.
    PutObject(ACurIndex, nullptr);
    Delete(ACurIndex);
    InsertObject(ANewIndex, s, obj);
    EndUpdate();
}

// Compares the exact text, whatever CompareStrings would treat as equal. Objects and settings play
// no part.
bool TStrings::Equals(const TObject* AObject) const {
    const auto* other = As<TStrings>(AObject);
    if (!other) return false;
    if (other->Count() != Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other->Get(i)) return false;
    return true;
}

std::vector<std::string> TStrings::ToStringArray() const {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i) out.push_back(Get(i));
    return out;
}

// [SECTION] TStrings: searching, names and values

int TStrings::IndexOf(std::string_view AValue) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), AValue) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(std::string_view AName) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string s = Get(i);
        const size_t p = s.find(FNameValueSeparator);
        // A line without the separator has no name and is skipped, even when AName is empty; a
        // line such as "=x" does match the empty name.
        if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), AName) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

std::string TStrings::Names(int AIndex) const {
    const std::string s = Get(AIndex);
    const size_t p = s.find(FNameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

// Splits at the first separator only: with '=' the line "a=b=c" has the name "a" and the value
// "b=c".
std::string TStrings::ValueFromIndex(int AIndex) const {
    const std::string s = Get(AIndex);
    const size_t p = s.find(FNameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int AIndex, const std::string& AValue) {
    // An empty value removes the whole line, so the indexes of the lines after it drop by one.
    if (AValue.empty()) {
        Delete(AIndex);
        return;
    }
    const std::string s = Get(AIndex);
    const size_t p = s.find(FNameValueSeparator);
    const std::string name = p == std::string::npos ? std::string() : s.substr(0, p);
    Put(AIndex, name + FNameValueSeparator + AValue);
}

// A missing name and a name with nothing after the separator both give an empty string;
// IndexOfName tells them apart.
std::string TStrings::Values(std::string_view AName) const {
    const int i = IndexOfName(AName);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

// Changes the first line with this name or adds a new one. An empty value removes that line, and
// does nothing if there is none.
void TStrings::SetValues(std::string_view AName, const std::string& AValue) {
    const int i = IndexOfName(AName);
    if (AValue.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    const std::string line = std::string(AName) + FNameValueSeparator + AValue;
    if (i >= 0)
        Put(i, line);
    else
        Add(line);
}

// [SECTION] TStrings: text forms

std::string TStrings::Text() const {
    std::string out;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        out += Get(i);
        // Lines a and b with the break "\n" give "a\nb\n", or "a\nb" when FTrailingLineBreak is
        // off.
        if (FTrailingLineBreak || i + 1 < n) out += FLineBreak;
    }
    return out;
}

// Accepts CR, LF and CR LF as line ends, whatever FLineBreak says. A break at the very end adds no
// empty line, but one in the middle does: "a\n\nb" gives a, an empty line and b.
void TStrings::SetText(std::string_view AText) {
    BeginUpdate();
    Clear();
    size_t start = 0;
    while (start < AText.size()) {
        size_t p = start;
        while (p < AText.size() && AText[p] != '\r' && AText[p] != '\n') ++p;
        Add(std::string(AText.substr(start, p - start)));
        // Steps onto the LF of a CR LF pair, so the pair counts as one break. In "a\r\nb" p goes
        // from 1 to 2 and the next line starts at 3.
        if (p < AText.size() && AText[p] == '\r' && p + 1 < AText.size() && AText[p + 1] == '\n') ++p;
        start = p + 1;
    }
    EndUpdate();
}

// The classic comma form ignores the list's own delimiter settings.
std::string TStrings::CommaText() const { return DelimitedTextWith(',', '"', false); }
void TStrings::SetCommaText(std::string_view AText) { SetDelimitedTextWith(AText, ',', '"', false); }
std::string TStrings::DelimitedText() const { return DelimitedTextWith(FDelimiter, FQuoteChar, FStrictDelimiter); }
void TStrings::SetDelimitedText(std::string_view AText) {
    SetDelimitedTextWith(AText, FDelimiter, FQuoteChar, FStrictDelimiter);
}

std::string TStrings::DelimitedTextWith(char ADelimiter, char AQuote, bool AStrict) const {
    const int n = Count();
    // A single empty line is written as a pair of quotes, because an empty result would read back
    // as a list with no lines.
    if (n == 1 && Get(0).empty()) return std::string(2, AQuote);
    std::string out;
    for (int i = 0; i < n; ++i) {
        const std::string s = Get(i);
        // Outside strict mode blanks and control characters also separate items when the text is
        // read, so lines holding them need quotes. The lines a b and c"d in comma form become "a
        // b","c""d".
        const bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return c == AQuote || c == ADelimiter || c == '\0' ||
                   (!AStrict && static_cast<unsigned char>(c) <= ' ');
        });
        if (quote) {
            out += AQuote;
            for (char c : s) {
                out += c;
                if (c == AQuote) out += c;
            }
            out += AQuote;
        } else {
            out += s;
        }
        if (i + 1 < n) out += ADelimiter;
    }
    return out;
}

// Reverses DelimitedTextWith. Outside strict mode a run of blanks separates items just as a
// delimiter does, so a b,c gives three items, while in strict mode it gives a b and c.
void TStrings::SetDelimitedTextWith(std::string_view AText, char ADelimiter, char AQuote, bool AStrict) {
    auto isBlank = [AStrict](char c) { return !AStrict && static_cast<unsigned char>(c) <= ' '; };
    BeginUpdate();
    Clear();
    size_t p = 0;
    const size_t n = AText.size();
    while (p < n && isBlank(AText[p])) ++p;
    while (p < n) {
        std::string item;
        if (AText[p] == AQuote) {
            ++p;
            while (p < n) {
                if (AText[p] == AQuote) {
                    // A doubled quote stands for one quote character and does not end the item.
                    if (p + 1 < n && AText[p + 1] == AQuote) {
                        item += AQuote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                // Inside quotes delimiters and blanks are plain text. If the closing quote is
                // missing, the item runs to the end of the text.
                item += AText[p++];
            }
        } else {
            const size_t start = p;
            while (p < n && AText[p] != ADelimiter && (AStrict || static_cast<unsigned char>(AText[p]) > ' '))
                ++p;
            item.assign(AText.substr(start, p - start));
        }
        // Empty items are kept: in a,,b the second round starts on a delimiter, takes no
        // characters and adds an empty line.
        Add(item);
        while (p < n && isBlank(AText[p])) ++p;
        if (p < n && AText[p] == ADelimiter) {
            if (p + 1 == n) Add(std::string());  // a trailing delimiter ends with an empty item
            ++p;
            while (p < n && isBlank(AText[p])) ++p;
        }
    }
    EndUpdate();
}

// [SECTION] TStrings: files and streams

void TStrings::LoadFromStream(TStream* AStream) {
    // Reads from the stream's current position, not from its start. The view below points into
    // these bytes, so they must live until SetText has copied the lines.
    const TBytes bytes = AStream->ReadRemaining();
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first line.
    // SaveToStream does not write one.
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) text.remove_prefix(3);
    SetText(text);
}

void TStrings::SaveToStream(TStream* AStream) const {
    const std::string text = Text();
    AStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& AFileName) {
    TFileStream f(AFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

void TStrings::SaveToFile(const std::string& AFileName) const {
    TFileStream f(AFileName, fmCreate);
    SaveToStream(&f);
}

// [SECTION] TStrings: updates

void TStrings::BeginUpdate() {
    // Only the outermost call announces the update; nested calls just raise the count.
    if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    // A call without a matching BeginUpdate is ignored, so the count cannot go below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

// [SECTION] TStringList

TStringList::TStringList(TDuplicates ADuplicates, bool ASorted, bool ACaseSensitive)
    : FSorted(ASorted), FCaseSensitive(ACaseSensitive), FDuplicates(ADuplicates) {}

TStringList::~TStringList() {
    // The handlers go first, so that nothing done by an owned object's destructor can call them.
    // Each slot is set to null before its object is deleted, which keeps freed pointers out of the
    // list.
    OnChange.Clear();
    OnChanging.Clear();
    if (FOwnsObjects)
        for (auto& item : FList) delete std::exchange(item.Obj, nullptr);
}

void TStringList::CheckIndex(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) Error("List index out of bounds (%d)", AIndex);
}

void TStringList::FreeObject(TObject* AObject) {
    if (FOwnsObjects) delete AObject;
}

// Inside an update the single events stay silent, because SetUpdateState fires one pair for the
// whole batch.
void TStringList::Changing() {
    if (UpdateCount() == 0) OnChanging(this);
}

void TStringList::Changed() {
    if (UpdateCount() == 0) OnChange(this);
}

// Fires the events directly instead of through Changing, which would stay silent: the update count
// is already 1 when the batch opens.
void TStringList::SetUpdateState(bool AUpdating) {
    if (AUpdating)
        OnChanging(this);
    else
        OnChange(this);
}

int TStringList::CompareStrings(std::string_view A, std::string_view B) const {
    if (FCaseSensitive) return A.compare(B) < 0 ? -1 : A.compare(B) > 0 ? 1 : 0;
    return CompareText(A, B);
}

std::string TStringList::Get(int AIndex) const {
    CheckIndex(AIndex);
    return FList[static_cast<size_t>(AIndex)].S;
}

void TStringList::Put(int AIndex, const std::string& AValue) {
    // New text could break the order that Find relies on. PutObject has no such check, because
    // objects do not affect the order.
    if (FSorted) throw EListError("Operation not allowed on sorted list");
    CheckIndex(AIndex);
    Changing();
    FList[static_cast<size_t>(AIndex)].S = AValue;
    Changed();
}

TObject* TStringList::GetObject(int AIndex) const {
    CheckIndex(AIndex);
    return FList[static_cast<size_t>(AIndex)].Obj;
}

void TStringList::PutObject(int AIndex, TObject* AObject) {
    CheckIndex(AIndex);
    Changing();
    TObject*& slot = FList[static_cast<size_t>(AIndex)].Obj;
    // Storing the same pointer again must not free it. Otherwise the new object is in the slot
    // before the old one is freed.
    if (slot != AObject) FreeObject(std::exchange(slot, AObject));
    Changed();
}

// In a sorted list Find sets the insertion index, and FDuplicates is looked at only there; an
// unsorted list appends without checking. With dupIgnore the existing line's index is returned,
// and AObject is neither stored nor freed.
int TStringList::AddObject(const std::string& AValue, TObject* AObject) {
    int index = Count();
    if (FSorted && Find(AValue, index)) {
        if (FDuplicates == dupIgnore) return index;
        if (FDuplicates == dupError) throw EListError("String list does not allow duplicates");
    }
    // Uses InsertItem because Insert refuses sorted lists.
    InsertItem(index, AValue, AObject);
    return index;
}

void TStringList::Insert(int AIndex, const std::string& AValue) {
    if (FSorted) throw EListError("Operation not allowed on sorted list");
    // An index equal to Count is allowed and appends.
    if (AIndex < 0 || AIndex > Count()) Error("List index out of bounds (%d)", AIndex);
    InsertItem(AIndex, AValue, nullptr);
}

void TStringList::InsertItem(int AIndex, const std::string& AValue, TObject* AObject) {
    Changing();
    FList.insert(FList.begin() + AIndex, TItem{AValue, AObject});
    Changed();
}

void TStringList::Delete(int AIndex) {
    CheckIndex(AIndex);
    Changing();
    TObject* obj = FList[static_cast<size_t>(AIndex)].Obj;
    FList.erase(FList.begin() + AIndex);
    // Freed after the line is gone, so the object's destructor cannot find itself in the list.
    FreeObject(obj);
    Changed();
}

void TStringList::Clear() {
    if (FList.empty()) return;
    Changing();
    std::vector<TItem> old;
    old.swap(FList);  // the list is empty before any owned object's destructor runs
    if (FOwnsObjects)
        for (auto& item : old) delete item.Obj;
    Changed();
}

void TStringList::Exchange(int AIndex1, int AIndex2) {
    CheckIndex(AIndex1);
    CheckIndex(AIndex2);
    Changing();
    // Swaps text and object together, so an owned object changes its line without being freed.
    std::swap(FList[static_cast<size_t>(AIndex1)], FList[static_cast<size_t>(AIndex2)]);
    Changed();
}

void TStringList::Move(int ACurIndex, int ANewIndex) {
    if (FSorted) throw EListError("Operation not allowed on sorted list");
    CheckIndex(ACurIndex);
    CheckIndex(ANewIndex);
    if (ACurIndex == ANewIndex) return;
    Changing();
    TItem item = std::move(FList[static_cast<size_t>(ACurIndex)]);
    // Erasing closes the gap before the insertion, so ANewIndex is the final index: moving 0 to 2
    // in a, b, c leaves b, c and then puts a at 2.
    FList.erase(FList.begin() + ACurIndex);
    FList.insert(FList.begin() + ANewIndex, std::move(item));
    Changed();
}

void TStringList::Assign(TPersistent* ASource) {
    auto* src = As<TStringList>(ASource);
    if (src && src != this) {
        // Take the ordering rules first, so that the lines keep the source's order.
        FSorted = false;
        FCaseSensitive = src->FCaseSensitive;
        FDuplicates = src->FDuplicates;
    }
    TStrings::Assign(ASource);
    // Sets the flag directly instead of through SetSorted, as the lines arrived in the source's
    // order and need no new sort.
    if (src && src != this) FSorted = src->FSorted;
}

int TStringList::IndexOf(std::string_view AValue) const {
    if (!FSorted) return TStrings::IndexOf(AValue);
    int index;
    return Find(AValue, index) ? index : -1;
}

// Result and AIndex depend on FSorted. When the line is missing, an unsorted list sets AIndex to
// -1, while a sorted one sets it to the place where the line belongs, which may be Count.
bool TStringList::Find(std::string_view AValue, int& AIndex) const {
    if (!FSorted) {
        AIndex = TStrings::IndexOf(AValue);
        return AIndex >= 0;
    }
    // Lower bound, so that among equal lines the first one is found.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(FList[static_cast<size_t>(mid)].S, AValue);
        if (c < 0) {
            lo = mid + 1;
        } else {
            // Goes on to the left even after a match. For b in a, b, b, c the first mid is 1 and
            // matches, then hi is 0, a is smaller, and lo ends at 1, the first b.
            hi = mid - 1;
            if (c == 0) found = true;
        }
    }
    AIndex = lo;
    return found;
}

void TStringList::Sort() {
    CustomSort([](const TStringList* AList, int A, int B) {
        return AList->CompareStrings(AList->FList[static_cast<size_t>(A)].S, AList->FList[static_cast<size_t>(B)].S);
    });
}

// Equal lines keep their relative order. FSorted is not touched, so on a sorted list ACompare has
// to agree with CompareStrings, or Find's binary search no longer works.
void TStringList::CustomSort(const TStringListSortCompare& ACompare) {
    if (Count() < 2) return;
    Changing();
    // Sort a permutation, so that the compare function can read the list by index as it stands.
    std::vector<int> order(FList.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // For the lines c, a, b the permutation becomes 1, 2, 0. The lines are moved only after the
    // last comparison, so ACompare never sees a half-sorted list.
    std::stable_sort(order.begin(), order.end(), [&](int A, int B) { return ACompare(this, A, B) < 0; });
    std::vector<TItem> sorted;
    sorted.reserve(FList.size());
    for (int i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
    FList = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool AValue) {
    if (FSorted == AValue) return;
    // Sorts before the flag is set, so the order already holds when Find starts to rely on it.
    // Duplicates already in the list stay, whatever FDuplicates says.
    if (AValue) Sort();
    FSorted = AValue;
}

void TStringList::SetCaseSensitive(bool AValue) {
    if (FCaseSensitive == AValue) return;
    // Set before sorting, because CompareStrings reads it. A sorted list must be sorted again,
    // since the two comparisons can order the same lines differently.
    FCaseSensitive = AValue;
    if (FSorted) Sort();
}
