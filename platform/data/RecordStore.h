// The rows of a data set, packed: one compact byte string per row, so that a million small rows
// cost tens of megabytes rather than hundreds (a short row lives inside the string object itself).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A field value as stored: null, integer (also Booleans), float (also date-times and BCD),
// or text/bytes.
using TFieldValue = std::variant<std::monostate, int64_t, double, std::string>;
using TRecordValues = std::vector<TFieldValue>;

inline bool IsNullValue(const TFieldValue& AValue) { return AValue.index() == 0; }

// Builds one packed row, value by value, in column order.
class TRowEncoder {
public:
    void Clear() { FBytes.clear(); }
    void PutNull() { FBytes.push_back(char(0)); }
    void PutInteger(int64_t AValue);
    void PutFloat(double AValue);
    void PutText(const char* AData, size_t ALength);
    void Put(const TFieldValue& AValue);
    std::string& Bytes() { return FBytes; }

private:
    std::string FBytes;
};

// Reads a packed row.
void DecodeRow(std::string_view ARow, TRecordValues& AValues);
TFieldValue DecodeColumn(std::string_view ARow, int AColumn);

// Memory for large arrays in whole huge pages (2 MB, mapped and advised as such), for anything
// smaller the ordinary heap: a million-row fetch then costs a few dozen page faults, not thousands.
void* AllocateLarge(size_t ABytes);
void FreeLarge(void* AMemory, size_t ABytes);

template <class T>
struct TLargeAllocator {
    using value_type = T;
    TLargeAllocator() = default;
    template <class U>
    TLargeAllocator(const TLargeAllocator<U>&) {}  // NOLINT: allocators convert implicitly
    T* allocate(size_t ACount) { return static_cast<T*>(AllocateLarge(ACount * sizeof(T))); }
    void deallocate(T* AMemory, size_t ACount) { FreeLarge(AMemory, ACount * sizeof(T)); }
    friend bool operator==(const TLargeAllocator&, const TLargeAllocator&) { return true; }
};

// An ordered list of packed rows, kept in shared blocks that grow from 64 KB to 2 MB (16 bytes of
// bookkeeping per row, no allocation per row). Each row also keeps the order in which it arrived, so a sort can be undone.
// A replaced row is written anew; the old bytes stay in their block until Clear.
class TRecordStore {
public:
    int Count() const { return static_cast<int>(FRows.size()); }
    void Clear();
    void Append(std::string_view ARow);
    void Append(const TRecordValues& AValues);
    void Insert(int AIndex, const TRecordValues& AValues);
    void Replace(int AIndex, const TRecordValues& AValues);
    void Delete(int AIndex);
    std::string_view Row(int AIndex) const {
        const TRow& r = FRows[static_cast<size_t>(AIndex)];
        return {r.Data, r.Size};
    }
    void Decode(int AIndex, TRecordValues& AValues) const { DecodeRow(Row(AIndex), AValues); }
    TFieldValue Value(int AIndex, int AColumn) const { return DecodeColumn(Row(AIndex), AColumn); }
    // Stable sort with ALess(a, b) over decoded rows; AIndex is followed to its new place.
    template <class Less>
    void Sort(Less ALess, int& AIndex);
    // Back to arrival order; AIndex is followed.
    void Unsort(int& AIndex);
    // Bytes held by the rows and their blocks (for diagnostics and benchmarks).
    size_t MemoryUsage() const;

private:
    struct TRow {
        const char* Data;
        uint32_t Size;
        uint32_t Seq;
    };
    struct TBlockDeleter {
        size_t Size = 0;
        void operator()(char* ABlock) const { FreeLarge(ABlock, Size); }
    };
    using TBlock = std::unique_ptr<char[], TBlockDeleter>;
    using TRows = std::vector<TRow, TLargeAllocator<TRow>>;
    const char* Store(std::string_view ABytes);
    const char* Encode(const TRecordValues& AValues);
    template <class Less>
    void SortRows(Less ALess, int& AIndex);
    TRows FRows;
    std::vector<TBlock> FBlocks;
    size_t FBlockUsed = 0;
    size_t FBlockSize = 0;
    size_t FBytes = 0;
    uint32_t FNextSeq = 0;
    TRowEncoder FEncoder;
};

template <class Less>
void TRecordStore::SortRows(Less ALess, int& AIndex) {
    std::vector<size_t> order(FRows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ALess(FRows[a], FRows[b]); });
    TRows sorted;
    sorted.reserve(FRows.size());
    int newIndex = AIndex;
    for (size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int>(order[i]) == AIndex) newIndex = static_cast<int>(i);
        sorted.push_back(FRows[order[i]]);
    }
    FRows = std::move(sorted);
    AIndex = newIndex;
}

template <class Less>
void TRecordStore::Sort(Less ALess, int& AIndex) {
    TRecordValues a, b;
    SortRows(
        [&](const TRow& x, const TRow& y) {
            DecodeRow({x.Data, x.Size}, a);
            DecodeRow({y.Data, y.Size}, b);
            return ALess(a, b);
        },
        AIndex);
}
