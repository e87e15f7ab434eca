#include "data/RecordStore.h"

#include <algorithm>
#include <cstring>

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

void TRowEncoder::PutVarint(uint64_t AValue) {
    while (AValue >= 0x80) {
        FBytes.push_back(static_cast<char>((AValue & 0x7F) | 0x80));
        AValue >>= 7;
    }
    FBytes.push_back(static_cast<char>(AValue));
}

void TRowEncoder::PutInteger(int64_t AValue) {
    FBytes.push_back(TagInt);
    PutVarint((static_cast<uint64_t>(AValue) << 1) ^ static_cast<uint64_t>(AValue >> 63));
}

void TRowEncoder::PutFloat(double AValue) {
    FBytes.push_back(TagFloat);
    char raw[sizeof AValue];
    std::memcpy(raw, &AValue, sizeof AValue);
    FBytes.append(raw, sizeof raw);
}

void TRowEncoder::PutText(const char* AData, size_t ALength) {
    FBytes.push_back(TagText);
    PutVarint(ALength);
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

void DecodeRow(std::string_view ARow, TRecordValues& AValues) {
    size_t pos = 0;
    size_t col = 0;
    while (pos < ARow.size()) {
        if (col >= AValues.size()) AValues.emplace_back();
        TFieldValue& target = AValues[col++];
        if (ARow[pos] == TagText) {
            // Reuses the string already in the slot: moving along a cursor allocates nothing.
            ++pos;
            const auto len = static_cast<size_t>(ReadVarint(ARow, pos));
            if (auto* s = std::get_if<std::string>(&target))
                s->assign(ARow.data() + pos, len);
            else
                target.emplace<std::string>(ARow.data() + pos, len);
            pos += len;
            continue;
        }
        target = ReadValue(ARow, pos, true);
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

const char* TRecordStore::Store(std::string_view ABytes) {
    constexpr size_t BlockSize = 1 << 20;
    if (FBlockUsed + ABytes.size() > FBlockSize) {
        FBlockSize = std::max(BlockSize, ABytes.size());
        FBlocks.push_back(std::make_unique<char[]>(FBlockSize));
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
