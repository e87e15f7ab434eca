#include "data/RecordStore.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

// Layout of a packed value: one tag byte, then
//   0 null | 1 integer: zig-zag varint | 2 float: 8 bytes | 3 text: varint length, bytes.
namespace {
enum : char { TagNull = 0, TagInt = 1, TagFloat = 2, TagText = 3 };

uint64_t ReadVarint(std::string_view ARow, size_t& APos) {
    uint64_t v = 0;
    int shift = 0;
    while (APos < ARow.size()) {
        const auto b = static_cast<uint8_t>(ARow[APos++]);
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
        shift += 7;
    }
    return v;
}

// Reads the value at APos and moves past it; with AWant false only skips.
TFieldValue ReadValue(std::string_view ARow, size_t& APos, bool AWant) {
    const char tag = ARow[APos++];
    switch (tag) {
        case TagInt: {
            const uint64_t z = ReadVarint(ARow, APos);
            return AWant ? TFieldValue(int64_t((z >> 1) ^ (~(z & 1) + 1))) : TFieldValue();
        }
        case TagFloat: {
            double d = 0;
            if (AWant) std::memcpy(&d, ARow.data() + APos, sizeof d);
            APos += sizeof d;
            return AWant ? TFieldValue(d) : TFieldValue();
        }
        case TagText: {
            const auto len = static_cast<size_t>(ReadVarint(ARow, APos));
            const size_t at = APos;
            APos += len;
            return AWant ? TFieldValue(std::string(ARow.substr(at, len))) : TFieldValue();
        }
        default: return {};
    }
}
}  // namespace

namespace {
// Writes the tag and the varint into AOut (at least 11 bytes); returns how many bytes it wrote.
size_t TagAndVarint(char ATag, uint64_t AValue, char* AOut) {
    size_t n = 0;
    AOut[n++] = ATag;
    while (AValue >= 0x80) {
        AOut[n++] = static_cast<char>((AValue & 0x7F) | 0x80);
        AValue >>= 7;
    }
    AOut[n++] = static_cast<char>(AValue);
    return n;
}
}  // namespace

// Each value goes in with one append: a fetch encodes every column of every row.
void TRowEncoder::PutInteger(int64_t AValue) {
    char buf[11];
    const uint64_t zigzag = (static_cast<uint64_t>(AValue) << 1) ^ static_cast<uint64_t>(AValue >> 63);
    FBytes.append(buf, TagAndVarint(TagInt, zigzag, buf));
}

void TRowEncoder::PutFloat(double AValue) {
    char buf[1 + sizeof AValue];
    buf[0] = TagFloat;
    std::memcpy(buf + 1, &AValue, sizeof AValue);
    FBytes.append(buf, sizeof buf);
}

void TRowEncoder::PutText(const char* AData, size_t ALength) {
    char buf[11];
    FBytes.append(buf, TagAndVarint(TagText, ALength, buf));
    FBytes.append(AData, ALength);
}

void TRowEncoder::Put(const TFieldValue& AValue) {
    switch (AValue.index()) {
        case 1: PutInteger(std::get<int64_t>(AValue)); break;
        case 2: PutFloat(std::get<double>(AValue)); break;
        case 3: {
            const auto& s = std::get<std::string>(AValue);
            PutText(s.data(), s.size());
            break;
        }
        default: PutNull();
    }
}

// Decodes into the values already in place: moving along a cursor reuses their storage and
// allocates nothing.
void DecodeRow(std::string_view ARow, TRecordValues& AValues) {
    size_t pos = 0;
    size_t col = 0;
    while (pos < ARow.size()) {
        if (col >= AValues.size()) AValues.emplace_back();
        TFieldValue& target = AValues[col++];
        switch (ARow[pos++]) {
            case TagInt: {
                const uint64_t z = ReadVarint(ARow, pos);
                const auto v = static_cast<int64_t>((z >> 1) ^ (~(z & 1) + 1));
                if (auto* i = std::get_if<int64_t>(&target))
                    *i = v;
                else
                    target.emplace<int64_t>(v);
                break;
            }
            case TagFloat: {
                double d = 0;
                std::memcpy(&d, ARow.data() + pos, sizeof d);
                pos += sizeof d;
                if (auto* f = std::get_if<double>(&target))
                    *f = d;
                else
                    target.emplace<double>(d);
                break;
            }
            case TagText: {
                const auto len = static_cast<size_t>(ReadVarint(ARow, pos));
                if (auto* t = std::get_if<std::string>(&target))
                    t->assign(ARow.data() + pos, len);
                else
                    target.emplace<std::string>(ARow.data() + pos, len);
                pos += len;
                break;
            }
            default: target.emplace<std::monostate>();
        }
    }
    AValues.resize(col);
}

TFieldValue DecodeColumn(std::string_view ARow, int AColumn) {
    size_t pos = 0;
    for (int col = 0; pos < ARow.size(); ++col) {
        if (col == AColumn) return ReadValue(ARow, pos, true);
        ReadValue(ARow, pos, false);
    }
    return {};
}

void TRecordStore::Clear() {
    FRows.clear();
    FRows.shrink_to_fit();
    FBlocks.clear();
    FBlockUsed = FBlockSize = FBytes = 0;
    FNextSeq = 0;
}

namespace {
constexpr size_t HugePage = size_t(2) << 20;
constexpr size_t FirstBlock = size_t(64) << 10;
constexpr size_t LastBlock = HugePage;

size_t HugePages(size_t ABytes) { return (ABytes + HugePage - 1) / HugePage * HugePage; }
}  // namespace

// Mapped with room to spare, then cut to a 2 MB boundary at both ends, so that the kernel can back
// every 2 MB with one page.
void* AllocateLarge(size_t ABytes) {
    if (ABytes < HugePage) return ::operator new(ABytes);
    const size_t size = HugePages(ABytes);
    void* area = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    auto* base = static_cast<char*>(area);
    const size_t lead = (HugePage - reinterpret_cast<uintptr_t>(base) % HugePage) % HugePage;
    if (lead > 0) munmap(base, lead);
    munmap(base + lead + size, HugePage - lead);
    madvise(base + lead, size, MADV_HUGEPAGE);
    return base + lead;
}

void FreeLarge(void* AMemory, size_t ABytes) {
    if (!AMemory) return;
    if (ABytes < HugePage)
        ::operator delete(AMemory);
    else
        munmap(AMemory, HugePages(ABytes));
}

const char* TRecordStore::Store(std::string_view ABytes) {
    if (FBlockUsed + ABytes.size() > FBlockSize) {
        // Each block twice the last, up to a huge page: small results stay small. Blocks are not
        // cleared: every byte is written before it is read.
        const size_t next = FBlocks.empty() ? FirstBlock : std::min(LastBlock, FBlockSize * 2);
        FBlockSize = std::max(next, ABytes.size());
        FBlocks.push_back(TBlock(static_cast<char*>(AllocateLarge(FBlockSize)), TBlockDeleter{FBlockSize}));
        FBlockUsed = 0;
        FBytes += FBlockSize;
    }
    char* at = FBlocks.back().get() + FBlockUsed;
    std::memcpy(at, ABytes.data(), ABytes.size());
    FBlockUsed += ABytes.size();
    return at;
}

const char* TRecordStore::Encode(const TRecordValues& AValues) {
    FEncoder.Clear();
    for (const auto& v : AValues) FEncoder.Put(v);
    return Store(FEncoder.Bytes());
}

void TRecordStore::Append(std::string_view ARow) {
    FRows.push_back({Store(ARow), static_cast<uint32_t>(ARow.size()), FNextSeq++});
}

void TRecordStore::Append(const TRecordValues& AValues) {
    const char* at = Encode(AValues);
    FRows.push_back({at, static_cast<uint32_t>(FEncoder.Bytes().size()), FNextSeq++});
}

void TRecordStore::Insert(int AIndex, const TRecordValues& AValues) {
    const char* at = Encode(AValues);
    AIndex = std::clamp(AIndex, 0, Count());
    // An inserted row counts as the newest arrival when a sort is undone.
    FRows.insert(FRows.begin() + AIndex, TRow{at, static_cast<uint32_t>(FEncoder.Bytes().size()), FNextSeq++});
}

void TRecordStore::Replace(int AIndex, const TRecordValues& AValues) {
    TRow& row = FRows[static_cast<size_t>(AIndex)];
    row.Data = Encode(AValues);
    row.Size = static_cast<uint32_t>(FEncoder.Bytes().size());
}

void TRecordStore::Delete(int AIndex) { FRows.erase(FRows.begin() + AIndex); }

void TRecordStore::Unsort(int& AIndex) {
    SortRows([](const TRow& a, const TRow& b) { return a.Seq < b.Seq; }, AIndex);
}

size_t TRecordStore::MemoryUsage() const { return FRows.capacity() * sizeof(TRow) + FBytes; }
