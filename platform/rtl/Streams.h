// Byte streams: the abstract stream, memory, byte, string and file streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

using TBytes = std::vector<uint8_t>;

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// Open modes of a file stream: one access mode, or fmCreate, optionally or-ed with a share mode.
// Share modes are accepted for compatibility and have no effect on this platform.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// A sequence of bytes with a position. Read and Write move as many bytes as they can and say how
// many; ReadBuffer and WriteBuffer insist on all of them.
class TStream : public TObject {
    KIVO_CLASS(TStream, TObject)
public:
    virtual int64_t Read(void* ABuffer, int64_t ACount) = 0;
    virtual int64_t Write(const void* ABuffer, int64_t ACount) = 0;
    // Returns the new position; raises EStreamError for a position before the start.
    virtual int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t APosition) { Seek(APosition, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t ANewSize);

    void ReadBuffer(void* ABuffer, int64_t ACount);         // raises EReadError "Stream read error"
    void WriteBuffer(const void* ABuffer, int64_t ACount);  // raises EWriteError "Stream write error"
    void WriteBuffer(const TBytes& ABytes) { WriteBuffer(ABytes.data(), static_cast<int64_t>(ABytes.size())); }
    // Copies ACount bytes from ASource's position; ACount 0 copies all of ASource from its start.
    int64_t CopyFrom(TStream* ASource, int64_t ACount = 0);
    // The bytes from the position to the end.
    TBytes ReadRemaining();
};

// A stream kept in memory; the buffer grows as it is written.
class TMemoryStream : public TStream {
    KIVO_CLASS(TMemoryStream, TStream)
public:
    TMemoryStream() = default;
    int64_t Read(void* ABuffer, int64_t ACount) override;
    int64_t Write(const void* ABuffer, int64_t ACount) override;
    int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t ANewSize) override;

    void* Memory() { return FData.data(); }
    const void* Memory() const { return FData.data(); }
    void Clear();
    // Replaces the content with the whole of AStream (from its start) and sets the position to 0.
    void LoadFromStream(TStream* AStream);
    void LoadFromFile(const std::string& AFileName);
    // Writes the whole content, whatever the position.
    void SaveToStream(TStream* AStream);
    void SaveToFile(const std::string& AFileName);

protected:
    TBytes FData;
    int64_t FPosition = 0;
};

// A memory stream whose content is reachable as bytes.
class TBytesStream : public TMemoryStream {
    KIVO_CLASS(TBytesStream, TMemoryStream)
public:
    TBytesStream() = default;
    explicit TBytesStream(TBytes ABytes) { FData = std::move(ABytes); }
    const TBytes& Bytes() const { return FData; }
};

// A memory stream over text (UTF-8); DataString is the whole content.
class TStringStream : public TBytesStream {
    KIVO_CLASS(TStringStream, TBytesStream)
public:
    TStringStream() = default;
    explicit TStringStream(const std::string& AText) : TBytesStream(TBytes(AText.begin(), AText.end())) {}
    std::string DataString() const { return std::string(FData.begin(), FData.end()); }
    // Up to ACount bytes from the position, as text.
    std::string ReadString(int64_t ACount);
    void WriteString(const std::string& AText) { WriteBuffer(AText.data(), static_cast<int64_t>(AText.size())); }
};

// A stream over an open file. Raises EFCreateError or EFOpenError naming the file and the reason.
class TFileStream : public TStream {
    KIVO_CLASS(TFileStream, TStream)
public:
    TFileStream(const std::string& AFileName, uint16_t AMode);
    ~TFileStream() override;
    int64_t Read(void* ABuffer, int64_t ACount) override;
    int64_t Write(const void* ABuffer, int64_t ACount) override;
    int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
    int64_t Size() override;
    void SetSize(int64_t ANewSize) override;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    int FHandle = -1;
};
