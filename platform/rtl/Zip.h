// Zip archives: standard zip files (deflate, UTF-8 names, archive comment) read and written in place.
//
// Writing appends: an opened archive keeps its entries where they are, a new entry is written where
// the central directory began, and Close writes a fresh central directory and end record. So the
// cost of an addition does not depend on the size of the entries already there, and the file is a
// complete archive after every Close.
//
// Reading never trusts the archive: offsets, sizes and counts are checked against the file before
// they are used, an entry may not expand beyond its declared size nor beyond MaxEntrySize, and
// extraction refuses names that would leave the target folder. A damaged archive raises EZipException.
//
// A torn file (the writer died between writing an entry and writing the directory) is opened with
// OpenRecovered, which rebuilds the directory from the entries' local headers, or repaired on disk
// with Repair.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

KIVO_EXCEPTION(EZipException, Exception);

enum TZipMode { zmClosed, zmRead, zmReadWrite, zmWrite };
enum TZipCompression { zcStored = 0, zcDeflate = 8 };

// What one entry's central directory record says.
struct TZipHeader {
    uint16_t MadeByVersion = 0;
    uint16_t RequiredVersion = 0;
    uint16_t Flag = 0;
    uint16_t CompressionMethod = 0;
    uint32_t ModifiedDateTime = 0;  // MS-DOS date (high word) and time (low word), local time
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint32_t LocalHeaderOffset = 0;
    uint32_t ExternalAttributes = 0;
    std::string FileName;
    std::string FileComment;
};

// What a recovery found and kept.
struct TZipRecoveryReport {
    bool Damaged = false;        // the archive could not be opened as it was
    std::string Reason;          // why it could not (the open's error message)
    int KeptEntries = 0;         // complete entries found from the start of the file
    int64_t KeptBytes = 0;       // where the last kept entry ends
    int64_t DroppedBytes = 0;    // bytes after it that were not a complete entry (torn entry, old directory)
    bool CommentKept = false;    // an end record with its comment was still found at the end
    std::string Summary() const;
};

class TZipIO;  // where the archive's bytes live: a file or a stream

class TZipFile : public TObject {
    KIVO_CLASS(TZipFile, TObject)
public:
    TZipFile();
    ~TZipFile() override;

    // zmRead and zmReadWrite read the central directory (zmReadWrite creates the file when it is
    // missing); zmWrite starts an empty archive, replacing the file. Opening closes an earlier opening.
    void Open(const std::string& AFileName, TZipMode AMode);
    // The same on a stream that the caller keeps; writing starts at the stream's current content.
    void Open(TStream* AStream, TZipMode AMode);
    // Read-only opening of an archive whose directory may be damaged or missing: when the normal
    // opening fails, the entries are found from their local headers (nothing is written). Opening
    // the same unchanged file again reuses the rebuilt directory and answers the same report.
    TZipRecoveryReport OpenRecovered(const std::string& AFileName);
    TZipRecoveryReport OpenRecovered(TStream* AStream);
    // Writes the central directory, end record and comment when anything changed, then closes.
    void Close();
    TZipMode Mode() const { return FMode; }

    // -- adding (zmReadWrite, zmWrite). An entry is never replaced: a name added twice is stored twice.
    void Add(const void* AData, size_t ASize, const std::string& AArchiveFileName, TZipCompression ACompression = zcDeflate);
    void Add(const TBytes& AData, const std::string& AArchiveFileName, TZipCompression ACompression = zcDeflate);
    void Add(const std::string& AData, const std::string& AArchiveFileName, TZipCompression ACompression = zcDeflate);
    // The whole content of the stream, from its start.
    void Add(TStream* AData, const std::string& AArchiveFileName, TZipCompression ACompression = zcDeflate);

    // -- the directory
    int FileCount() const { return static_cast<int>(FEntries.size()); }
    std::vector<std::string> FileNames() const;
    std::string FileName(int AIndex) const;
    TZipHeader FileInfo(int AIndex) const;
    // First entry of that name, letters compared without case (ASCII); -1 when none.
    int IndexOf(std::string_view AFileName) const;
    // Comment of the archive; longer text is cut to the 65,535 bytes that the format allows.
    static constexpr size_t MaxCommentLength = 0xFFFF;
    const std::string& Comment() const { return FComment; }
    void SetComment(const std::string& AComment);

    // -- reading
    TBytes Read(int AIndex);
    TBytes Read(std::string_view AFileName);  // raises EZipException when there is no such entry
    // A new memory stream at position 0 holding the entry; the caller frees it.
    TStream* ReadStream(int AIndex);
    // Writes the entry below APath (creating its folders); names that are absolute or climb out of
    // the folder ("..") raise EZipException before anything is written.
    void Extract(int AIndex, const std::string& APath);
    void ExtractAll(const std::string& APath);

    // Largest entry that reading will expand (default 512 MiB); guards against zip bombs.
    int64_t MaxEntrySize() const { return FMaxEntrySize; }
    void SetMaxEntrySize(int64_t AValue) { FMaxEntrySize = AValue; }

    // True when the file opens as a zip archive.
    static bool IsValid(const std::string& AFileName);
    // Rebuilds the file's directory from its local headers and writes it after the last complete
    // entry, cutting what follows; the comment of the last end record is kept when it is intact.
    static TZipRecoveryReport Repair(const std::string& AFileName);
    // Whether an entry name stays inside the folder it is extracted to.
    static bool IsSafeEntryName(std::string_view AName);

private:
    struct TEntry {
        uint32_t RecordOffset;  // in FCentral
        uint16_t NameLength;
        uint16_t Flag;
        uint16_t Method;
        uint32_t CRC;
        uint32_t CompressedSize;
        uint32_t UncompressedSize;
        uint32_t LocalOffset;
    };
    struct TFileState;  // what the file looked like when this object last closed it

    void OpenIO(std::unique_ptr<TZipIO> AIO, TZipMode AMode);
    void ReadCentralDirectory();
    void ParseCentralDirectory(const uint8_t* AData, size_t ASize, uint32_t ACount, uint64_t AEntriesEnd);
    TZipRecoveryReport RecoverEntries(TZipIO& AIO, bool AVerifyData);
    void CheckOpen(bool AForWriting) const;
    void CheckIndex(int AIndex) const;
    std::string_view NameView(const TEntry& AEntry) const;
    uint64_t DataOffset(const TEntry& AEntry, std::string_view AName);
    // Method 8 data, deflated; Add writes stored blocks instead when a trial shows the data does not shrink.
    void Deflate(const void* AData, size_t ASize, std::string& AOut);
    bool Compressible(const uint8_t* ASample, size_t ASize);
    void Inflate(const uint8_t* ASrc, size_t ASrcSize, uint8_t* ADest, size_t ADestSize, std::string_view AName);
    void WriteDirectory();
    void BuildNameIndex() const;
    bool TryReuseDirectory(TZipIO& AIO, const std::string& AFileName, bool AAllowRecovered);
    void RememberFileState(const std::string& AFileName);

    std::unique_ptr<TZipIO> FIO;
    TZipMode FMode = zmClosed;
    std::string FCentral;            // the central directory records, as they are written
    std::vector<TEntry> FEntries;
    std::string FComment;
    uint64_t FEntriesEnd = 0;        // where the next entry goes: the old start of the directory
    uint64_t FDirectoryEnd = 0;      // end of the directory as it is on disk (start of the end record)
    bool FEntriesChanged = false;
    bool FCommentChanged = false;
    bool FRecovered = false;            // the directory was rebuilt from local headers
    TZipRecoveryReport FRecoveryReport;
    int64_t FMaxEntrySize = int64_t(512) << 20;
    mutable std::unordered_map<std::string, int> FNameIndex;  // upper-cased name -> first index
    mutable bool FNameIndexBuilt = false;
    std::unique_ptr<TFileState> FLastFile;
    struct TZStreams;
    std::unique_ptr<TZStreams> FZ;   // deflate/inflate states reused across entries
};
