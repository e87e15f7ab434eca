// String lists: the abstract TStrings and the concrete TStringList.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

class TStream;

KIVO_ENUM(TDuplicates, dupIgnore, dupAccept, dupError)

// A list of strings, each with an optional object. Descendants store the lines (TStringList keeps
// them in memory, a memo keeps them in its editor); everything else is written once here.
class TStrings : public TPersistent {
    KIVO_CLASS(TStrings, TPersistent)
public:
    // -- storage, supplied by descendants
    virtual int Count() const = 0;
    virtual std::string Get(int AIndex) const = 0;
    virtual void Put(int AIndex, const std::string& AValue);
    virtual TObject* GetObject(int AIndex) const;
    virtual void PutObject(int AIndex, TObject* AObject);
    virtual void Insert(int AIndex, const std::string& AValue) = 0;
    virtual void Delete(int AIndex) = 0;
    virtual void Clear() = 0;

    // -- lines and objects
    std::string Strings(int AIndex) const { return Get(AIndex); }
    void SetStrings(int AIndex, const std::string& AValue) { Put(AIndex, AValue); }
    std::string operator[](int AIndex) const { return Get(AIndex); }
    TObject* Objects(int AIndex) const { return GetObject(AIndex); }
    void SetObjects(int AIndex, TObject* AObject) { PutObject(AIndex, AObject); }
    virtual int Add(const std::string& AValue);
    virtual int AddObject(const std::string& AValue, TObject* AObject);
    void InsertObject(int AIndex, const std::string& AValue, TObject* AObject);
    int AddPair(const std::string& AName, const std::string& AValue);
    void AddStrings(const TStrings* AStrings);
    void AddStrings(const std::vector<std::string>& AStrings);
    void Assign(TPersistent* ASource) override;
    virtual void Exchange(int AIndex1, int AIndex2);
    virtual void Move(int ACurIndex, int ANewIndex);
    bool Equals(const TObject* AObject) const override;  // same lines, in the same order
    std::vector<std::string> ToStringArray() const;

    // -- searching (case-insensitive unless the list says otherwise)
    virtual int IndexOf(std::string_view AValue) const;
    int IndexOfName(std::string_view AName) const;
    int IndexOfObject(const TObject* AObject) const;
    bool Contains(std::string_view AValue) const { return IndexOf(AValue) >= 0; }

    // -- Name=Value lines
    std::string Names(int AIndex) const;  // "" for a line without the separator
    std::string ValueFromIndex(int AIndex) const;
    void SetValueFromIndex(int AIndex, const std::string& AValue);
    std::string Values(std::string_view AName) const;
    // Replaces the value of the first line with that name, adds a line, or deletes it for an empty value.
    void SetValues(std::string_view AName, const std::string& AValue);
    char NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char AValue) { FNameValueSeparator = AValue; }

    // -- whole-list text forms
    // Every line followed by LineBreak (the last one too while TrailingLineBreak is on).
    virtual std::string Text() const;
    // Splits at CR LF, LF or CR; a break at the very end does not start another line.
    virtual void SetText(std::string_view AText);
    const std::string& LineBreak() const { return FLineBreak; }
    void SetLineBreak(std::string AValue) { FLineBreak = std::move(AValue); }
    bool TrailingLineBreak() const { return FTrailingLineBreak; }
    void SetTrailingLineBreak(bool AValue) { FTrailingLineBreak = AValue; }
    // The classic comma-separated form: items holding blanks, quotes or commas are double-quoted;
    // when read, blanks outside quotes separate items too.
    std::string CommaText() const;
    void SetCommaText(std::string_view AText);
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view AText);
    char Delimiter() const { return FDelimiter; }
    void SetDelimiter(char AValue) { FDelimiter = AValue; }
    char QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char AValue) { FQuoteChar = AValue; }
    // Only the delimiter separates items; blanks are kept.
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool AValue) { FStrictDelimiter = AValue; }

    // -- files and streams: UTF-8 text, written with LineBreak; reading accepts CR LF, LF and CR and
    // skips a UTF-8 byte-order mark.
    void LoadFromFile(const std::string& AFileName);
    void SaveToFile(const std::string& AFileName) const;
    void LoadFromStream(TStream* AStream);  // reads from the position to the end
    void SaveToStream(TStream* AStream) const;

    // -- change notification
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Index-based iteration over the lines.
    class const_iterator {
    public:
        const_iterator(const TStrings* AList, int AIndex) : FList(AList), FIndex(AIndex) {}
        std::string operator*() const { return FList->Get(FIndex); }
        const_iterator& operator++() {
            ++FIndex;
            return *this;
        }
        bool operator!=(const const_iterator& AOther) const { return FIndex != AOther.FIndex; }

    private:
        const TStrings* FList;
        int FIndex;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, Count()}; }

protected:
    // Called when the first BeginUpdate starts and the last EndUpdate ends a batch.
    virtual void SetUpdateState(bool AUpdating) { (void)AUpdating; }
    virtual int CompareStrings(std::string_view A, std::string_view B) const;
    [[noreturn]] void Error(const char* AFormat, int AIndex) const;

private:
    std::string DelimitedTextWith(char ADelimiter, char AQuote, bool AStrict) const;
    void SetDelimitedTextWith(std::string_view AText, char ADelimiter, char AQuote, bool AStrict);

    std::string FLineBreak = "\r\n";
    bool FTrailingLineBreak = true;
    char FDelimiter = ',';
    char FQuoteChar = '"';
    char FNameValueSeparator = '=';
    bool FStrictDelimiter = false;
    int FUpdateCount = 0;
};

using TStringListSortCompare = std::function<int(const class TStringList*, int, int)>;

// The lines kept in memory, optionally sorted; OnChanging and OnChange bracket every change
// (once per batch between BeginUpdate and EndUpdate).
class TStringList : public TStrings {
    KIVO_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    explicit TStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
    TStringList(TDuplicates ADuplicates, bool ASorted, bool ACaseSensitive);
    ~TStringList() override;

    int Count() const override { return static_cast<int>(FList.size()); }
    std::string Get(int AIndex) const override;
    void Put(int AIndex, const std::string& AValue) override;
    TObject* GetObject(int AIndex) const override;
    void PutObject(int AIndex, TObject* AObject) override;
    // In a sorted list the line goes to its sorted place; Duplicates decides about an equal line
    // (dupIgnore returns the index of the one already there).
    int AddObject(const std::string& AValue, TObject* AObject) override;
    void Insert(int AIndex, const std::string& AValue) override;  // EListError on a sorted list
    void Delete(int AIndex) override;
    void Clear() override;
    void Exchange(int AIndex1, int AIndex2) override;
    void Move(int ACurIndex, int ANewIndex) override;
    void Assign(TPersistent* ASource) override;

    int IndexOf(std::string_view AValue) const override;
    // Binary search of a sorted list: true when found; AIndex is the match or the insertion place.
    bool Find(std::string_view AValue, int& AIndex) const;
    virtual void Sort();
    void CustomSort(const TStringListSortCompare& ACompare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool AValue);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates AValue) { FDuplicates = AValue; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool AValue);
    // The list frees the objects of deleted lines and, at the end, of all lines.
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool AValue) { FOwnsObjects = AValue; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool AUpdating) override;
    int CompareStrings(std::string_view A, std::string_view B) const override;
    void Changing();
    void Changed();

private:
    struct TItem {
        std::string S;
        TObject* Obj = nullptr;  // owned only when FOwnsObjects
    };
    void CheckIndex(int AIndex) const;
    void InsertItem(int AIndex, const std::string& AValue, TObject* AObject);
    void FreeObject(TObject* AObject);

    std::vector<TItem> FList;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    TDuplicates FDuplicates = dupIgnore;
};
