// Index
// [SECTION] Byte access: little-endian fields, the file and stream back ends
// [SECTION] Opening and closing
// [SECTION] Central directory: reading and validation
// [SECTION] Adding entries
// [SECTION] Reading entries
// [SECTION] Recovery from local headers
#include "rtl/Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "rtl/DateUtils.h"
#include "rtl/IOUtils.h"

KIVO_IMPLEMENT_CLASS(TZipFile, "System.Zip")

namespace {

// Signatures are compared after a little-endian read, so 0x04034b50 stands on disk as the bytes
// 'P', 'K', 3, 4.
constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
// Sizes of the fixed parts only. Name, extra field and comment follow them and are added
// separately: a central record for "a.txt" with no extra field or comment takes 46 + 5 = 51 bytes.
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kMaxComment = TZipFile::MaxCommentLength;
constexpr uint16_t kFlagEncrypted = 0x0001;
// With this bit set, the CRC and sizes follow the data instead of standing in the local header, so
// RecoverEntries cannot tell where such an entry ends and stops its walk there.
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kMadeBy = (3 << 8) | 20;  // Unix, format 2.0
constexpr uint16_t kNeeded = 20;
// The upper 16 bits carry a Unix mode, here a regular file with rw-r--r--. This goes together with
// kMadeBy, whose high byte names Unix as the host; changing one without the other changes how
// readers interpret the attributes.
constexpr uint32_t kFileAttributes = 0100644u << 16;

// [SECTION] Byte access: little-endian fields, the file and stream back ends

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned before its shift, because an int of 128 or more shifted left
// by 24 would reach the sign bit.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Packs the time into the 32-bit DOS form: years since 1980 from bit 25, month from bit 21, day
// from 16, hour from 11, minute from 5 and halved seconds below. 13:45:31 therefore stores 15 for
// the seconds and reads back as 13:45:30.
uint32_t DosDateTimeNow() {
    uint16_t y, mo, d, h, mi, s, ms;
    DecodeDateTime(Now(), y, mo, d, h, mi, s, ms);
    if (y < 1980) return (1 << 21) | (1 << 16);  // 1980-01-01, the format's first day
    return (uint32_t(y - 1980) << 25) | (uint32_t(mo) << 21) | (uint32_t(d) << 16) | (uint32_t(h) << 11) |
           (uint32_t(mi) << 5) | uint32_t(s / 2);
}

// Throws EZipException, the type OpenRecovered catches to start rebuilding the directory, so
// structural errors should be raised through here or with that same type.
[[noreturn]] void Damaged(const std::string& AWhat) { throw EZipException("Zip archive is damaged: " + AWhat); }

}  // namespace

// One piece of a gathered write. Data is borrowed, so the bytes must stay alive and in place until
// WriteAt returns.
struct TZipIOPart {
    const void* Data;
    size_t Size;
};

// Where the archive's bytes are. Reads must be complete; writes go to absolute offsets.
class TZipIO {
public:
    virtual ~TZipIO() = default;
    virtual uint64_t Size() = 0;
    virtual void ReadAt(uint64_t AOffset, void* ABuffer, size_t ACount) = 0;
    virtual void WriteAt(uint64_t AOffset, const TZipIOPart* AParts, size_t ACount) = 0;
    // Convenience form for a fixed handful of pieces. The overrides in the derived classes hide
    // this overload, so it is reached through a TZipIO pointer or reference, as FIO is.
    void WriteAt(uint64_t AOffset, std::initializer_list<TZipIOPart> AParts) { WriteAt(AOffset, AParts.begin(), AParts.size()); }
    virtual void Truncate(uint64_t ASize) = 0;
    virtual const std::string* FileName() const { return nullptr; }
    // False means the back end has no file identity to compare, which keeps RememberFileState and
    // TryReuseDirectory from ever reusing a directory for it.
    virtual bool Stat(struct stat&) { return false; }
};

namespace {

class TZipFileIO final : public TZipIO {
public:
    // errno is saved before anything else runs, since building the message could overwrite it. A
    // throw here means the destructor does not run, so the invalid handle is never passed to
    // close.
    TZipFileIO(const std::string& AFileName, int AFlags) : FName(AFileName) {
        FHandle = ::open(AFileName.c_str(), AFlags | O_CLOEXEC, 0644);
        if (FHandle < 0) {
            const int err = errno;
            if (AFlags & O_CREAT)
                throw EFCreateError(Format("Cannot create file \"%s\". %s", AFileName.c_str(), std::strerror(err)));
            throw EFOpenError(Format("Cannot open file \"%s\". %s", AFileName.c_str(), std::strerror(err)));
        }
    }
    ~TZipFileIO() override { ::close(FHandle); }
    uint64_t Size() override {
        struct stat st{};
        if (::fstat(FHandle, &st) != 0) Fail("read");
        return static_cast<uint64_t>(st.st_size);
    }
    // pread may deliver less than asked, so the loop advances buffer and offset together until the
    // count is used up. An interrupted call is repeated, and end of file before the last byte
    // counts as a damaged archive instead of a short result.
    void ReadAt(uint64_t AOffset, void* ABuffer, size_t ACount) override {
        auto* p = static_cast<uint8_t*>(ABuffer);
        while (ACount > 0) {
            const ssize_t n = ::pread(FHandle, p, ACount, static_cast<off_t>(AOffset));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail("read");
            if (n == 0) Damaged("unexpected end of file");
            p += n;
            AOffset += static_cast<uint64_t>(n);
            ACount -= static_cast<size_t>(n);
        }
    }
    // Gathers the pieces into as few system calls as the limits allow. Up to eight pieces use the
    // stack array; a long run of stored blocks needs the vector.
    void WriteAt(uint64_t AOffset, const TZipIOPart* AParts, size_t ACount) override {
        iovec small[8];
        std::vector<iovec> large;
        iovec* iov = small;
        if (ACount > std::size(small)) {
            large.resize(ACount);
            iov = large.data();
        }
        size_t count = 0;
        // Empty pieces are left out: a batch made up of nothing else would return 0 bytes written,
        // which the loop below treats as a failure.
        for (size_t i = 0; i < ACount; ++i)
            if (AParts[i].Size > 0) iov[count++] = {const_cast<void*>(AParts[i].Data), AParts[i].Size};
        size_t first = 0;
        while (first < count) {
            const int batch = static_cast<int>(std::min<size_t>(count - first, IOV_MAX));
            const ssize_t n = ::pwritev(FHandle, iov + first, batch, static_cast<off_t>(AOffset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail("write");
            AOffset += static_cast<uint64_t>(n);
            // A short write can end inside a piece. With pieces of 30 and 100 bytes and 50
            // written, the first is used up, done falls to 20, and the second continues 20 bytes
            // further in with 80 left.
            size_t done = static_cast<size_t>(n);
            while (first < count && done >= iov[first].iov_len) done -= iov[first++].iov_len;
            if (first < count) {
                iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + done;
                iov[first].iov_len -= done;
            }
        }
    }
    void Truncate(uint64_t ASize) override {
        if (::ftruncate(FHandle, static_cast<off_t>(ASize)) != 0) Fail("write");
    }
    const std::string* FileName() const override { return &FName; }
    bool Stat(struct stat& ABuffer) override { return ::fstat(FHandle, &ABuffer) == 0; }

private:
    // Reads errno, so it has to be called straight after the failing system call, before any other
    // call can change it.
    [[noreturn]] void Fail(const char* AWhat) const {
        const int err = errno;
        if (std::strcmp(AWhat, "write") == 0)
            throw EWriteError(Format("Cannot write file \"%s\". %s", FName.c_str(), std::strerror(err)));
        throw EReadError(Format("Cannot read file \"%s\". %s", FName.c_str(), std::strerror(err)));
    }
    std::string FName;
    int FHandle = -1;
};

// Runs the archive on a caller's stream. Every read and write sets the position first, so the
// archive does not depend on where the stream stood, and the caller will find it moved afterwards.
class TZipStreamIO final : public TZipIO {
public:
    explicit TZipStreamIO(TStream* AStream) : FStream(AStream) {}
    uint64_t Size() override { return static_cast<uint64_t>(FStream->Size()); }
    void ReadAt(uint64_t AOffset, void* ABuffer, size_t ACount) override {
        // The size is checked before reading so that a stream that is too short is reported as a
        // damaged archive, in the same way as the file back end does it.
        if (AOffset + ACount > Size()) Damaged("unexpected end of file");
        FStream->SetPosition(static_cast<int64_t>(AOffset));
        FStream->ReadBuffer(ABuffer, static_cast<int64_t>(ACount));
    }
    void WriteAt(uint64_t AOffset, const TZipIOPart* AParts, size_t ACount) override {
        FStream->SetPosition(static_cast<int64_t>(AOffset));
        for (size_t i = 0; i < ACount; ++i) FStream->WriteBuffer(AParts[i].Data, static_cast<int64_t>(AParts[i].Size));
    }
    void Truncate(uint64_t ASize) override {
        if (Size() != ASize) FStream->SetSize(static_cast<int64_t>(ASize));
    }

private:
    // Borrowed and never freed here: the stream has to outlive the open archive, because Close may
    // still write the directory to it.
    TStream* FStream;
};

}  // namespace

// Fingerprint of a file at the moment of Close. It holds no entries: the directory itself stays in
// the TZipFile members, and this record only decides whether those members still describe the
// file. Whatever replaces the members must therefore drop FLastFile as well.
struct TZipFile::TFileState {
    std::string Name;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    uint64_t TailOffset = 0;
    std::string Tail;        // the end of the file: end record and comment, or the dropped bytes
    bool Recovered = false;  // the directory was rebuilt from local headers
    TZipRecoveryReport Report;
};

// The zlib states of one archive object, set up on first use and merely reset for later entries,
// which spares the allocation of their windows each time. The Ready flags make the destructor end
// just those streams that were initialized. Each accessor returns a stream at its starting state,
// so a stream handed out earlier must be finished with before the same accessor is called again.
struct TZipFile::TZStreams {
    z_stream Deflater{};
    z_stream Inflater{};
    z_stream Trialer{};
    bool DeflaterReady = false;
    bool InflaterReady = false;
    bool TrialerReady = false;
    ~TZStreams() {
        if (DeflaterReady) deflateEnd(&Deflater);
        if (InflaterReady) inflateEnd(&Inflater);
        if (TrialerReady) deflateEnd(&Trialer);
    }
    z_stream& Trial() {
        if (!TrialerReady) {
            // A 4 KB window and a small hash table: the sample is 4 KB, and a reset stays cheap.
            if (deflateInit2(&Trialer, 1, Z_DEFLATED, -12, 5, Z_DEFAULT_STRATEGY) != Z_OK)
                throw EZipException("Cannot start deflate compression");
            TrialerReady = true;
        } else {
            deflateReset(&Trialer);
        }
        return Trialer;
    }
    z_stream& Deflate() {
        if (!DeflaterReady) {
            // Negative window bits select raw deflate without the zlib header and checksum, which
            // is how zip entries hold their data; the CRC is kept in the zip records instead.
            if (deflateInit2(&Deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                throw EZipException("Cannot start deflate compression");
            DeflaterReady = true;
        } else {
            deflateReset(&Deflater);
        }
        return Deflater;
    }
    z_stream& Inflate() {
        if (!InflaterReady) {
            if (inflateInit2(&Inflater, -MAX_WBITS) != Z_OK) throw EZipException("Cannot start deflate decompression");
            InflaterReady = true;
        } else {
            inflateReset(&Inflater);
        }
        return Inflater;
    }
};

std::string TZipRecoveryReport::Summary() const {
    if (!Damaged) return "archive intact";
    return Format("rebuilt the directory from %d complete entries (%lld bytes), dropped %lld bytes after them, %s; "
                  "reason: %s",
                  KeptEntries, static_cast<long long>(KeptBytes), static_cast<long long>(DroppedBytes),
                  CommentKept ? "comment kept" : "comment lost", Reason.c_str());
}

// [SECTION] Opening and closing

TZipFile::TZipFile() : FZ(std::make_unique<TZStreams>()) {}

// Errors while writing the directory are lost here. Code that needs to know whether the archive
// was completed has to call Close itself.
TZipFile::~TZipFile() {
    try {
        Close();
    } catch (...) {  // a destructor must not throw; the archive stays as the last complete write left it
    }
}

// Closes the current archive first, then either takes over the directory still in memory or parses
// it afresh through OpenIO. Write mode also opens for reading, because entries can be read back
// while adding and Close reads the file's tail for its fingerprint.
void TZipFile::Open(const std::string& AFileName, TZipMode AMode) {
    Close();
    if (AMode == zmClosed) return;
    int flags = O_RDONLY;
    if (AMode == zmReadWrite) flags = O_RDWR | (TFile::Exists(AFileName) ? 0 : O_CREAT);
    if (AMode == zmWrite) flags = O_RDWR | O_CREAT | O_TRUNC;
    auto io = std::make_unique<TZipFileIO>(AFileName, flags);
    // On a match the directory members are left exactly as the last Close left them, so OpenIO,
    // which clears them, must not run. Recovered directories are refused here: a plain Open has to
    // report the damage again.
    if (AMode != zmWrite && TryReuseDirectory(*io, AFileName, false)) {
        FIO = std::move(io);
        FMode = AMode;
        return;
    }
    FLastFile.reset();
    OpenIO(std::move(io), AMode);
}

void TZipFile::Open(TStream* AStream, TZipMode AMode) {
    Close();
    // The members are about to describe a stream, so the fingerprint of an earlier file no longer
    // belongs to them.
    FLastFile.reset();
    if (AMode == zmClosed) return;
    if (!AStream) throw EArgumentException("TZipFile.Open: no stream");
    if (AMode == zmWrite) AStream->SetSize(0);
    OpenIO(std::make_unique<TZipStreamIO>(AStream), AMode);
}

// Common start for both back ends: clears what the previous archive left, takes ownership of AIO,
// then reads the directory if there is one. An empty file opened for reading and writing counts as
// a new archive, while an empty one opened for reading fails in ReadCentralDirectory.
void TZipFile::OpenIO(std::unique_ptr<TZipIO> AIO, TZipMode AMode) {
    FCentral.clear();
    FEntries.clear();
    FComment.clear();
    FNameIndex.clear();
    FNameIndexBuilt = false;
    FEntriesEnd = FDirectoryEnd = 0;
    FEntriesChanged = FCommentChanged = false;
    FRecovered = false;
    FRecoveryReport = {};
    FIO = std::move(AIO);
    FMode = AMode;
    try {
        if (AMode == zmRead || (AMode == zmReadWrite && FIO->Size() > 0))
            ReadCentralDirectory();
        else
            FEntriesChanged = true;  // a new archive gets its (empty) directory on Close
    } catch (...) {
        // The back end is released and the mode reset, so a failed open leaves the object closed
        // and the later Close has nothing to write.
        FIO.reset();
        FMode = zmClosed;
        throw;
    }
}

// Writes the directory if entries or comment changed, records the fingerprint, then releases the
// back end. Without this call, or the destructor's, added entries have no directory on disk. When
// writing fails the object still ends up closed, with the fingerprint dropped so that the next
// Open reads the file itself.
void TZipFile::Close() {
    if (FMode == zmClosed) return;
    try {
        if (FMode != zmRead && (FEntriesChanged || FCommentChanged)) WriteDirectory();
    } catch (...) {
        FIO.reset();
        FMode = zmClosed;
        FLastFile.reset();
        throw;
    }
    // Has to come before FIO is released, because the fingerprint is taken through the open handle
    // and so describes the very file that was used.
    if (const std::string* name = FIO->FileName()) RememberFileState(*name);
    FIO.reset();
    FMode = zmClosed;
}

void TZipFile::CheckOpen(bool AForWriting) const {
    if (FMode == zmClosed) throw EZipException("Zip file is not open");
    if (AForWriting && FMode == zmRead) throw EZipException("Zip file is open for reading only");
}

void TZipFile::CheckIndex(int AIndex) const {
    if (AIndex < 0 || AIndex >= FileCount())
        throw EZipException(Format("Zip entry index out of bounds (%d)", AIndex));
}

// The directory of the file as this object last wrote or read it is reused when the file is still
// byte for byte what it was then: same file, size, modification time and end record. This keeps
// reopening cheap for an archive that only this object touches.
void TZipFile::RememberFileState(const std::string& AFileName) {
    FLastFile.reset();
    struct stat st{};
    if (!FIO || !FIO->Stat(st)) return;
    const auto size = static_cast<uint64_t>(st.st_size);
    auto state = std::make_unique<TFileState>();
    state->Name = AFileName;
    state->Device = st.st_dev;
    state->Inode = st.st_ino;
    state->Size = st.st_size;
    state->Modified = st.st_mtim;
    state->Recovered = FRecovered;
    state->Report = FRecoveryReport;
    if (FRecovered) {
        if (size < FEntriesEnd) return;
        // For a recovered file the tail is what lies behind the last kept entry, limited to the
        // length of an end record with the longest comment so that a large damaged remainder is
        // not held in memory.
        state->TailOffset = std::max<uint64_t>(FEntriesEnd, size > kEndSize + kMaxComment ? size - kEndSize - kMaxComment : 0);
    } else {
        // An intact file must end exactly where the directory, end record and comment say. If the
        // size differs, something else has touched it and the members are not worth keeping.
        if (size != FDirectoryEnd + kEndSize + FComment.size()) return;
        state->TailOffset = FDirectoryEnd;
    }
    state->Tail.resize(size - state->TailOffset);
    try {
        FIO->ReadAt(state->TailOffset, state->Tail.data(), state->Tail.size());
    } catch (const std::exception&) {
        return;
    }
    FLastFile = std::move(state);
}

// Compares cheapest first: name, then identity, size and modification time from Stat, then the
// saved tail bytes. Success restores only the recovery state and the change flags, as entries,
// names, comment and offsets are still in the members. A read error counts as no match, not as a
// failure to open.
bool TZipFile::TryReuseDirectory(TZipIO& AIO, const std::string& AFileName, bool AAllowRecovered) {
    if (!FLastFile || FLastFile->Name != AFileName || (FLastFile->Recovered && !AAllowRecovered)) return false;
    struct stat st{};
    if (!AIO.Stat(st)) return false;
    const TFileState& f = *FLastFile;
    if (st.st_dev != f.Device || st.st_ino != f.Inode || st.st_size != f.Size ||
        st.st_mtim.tv_sec != f.Modified.tv_sec || st.st_mtim.tv_nsec != f.Modified.tv_nsec)
        return false;
    try {
        std::string tail(f.Tail.size(), '\0');
        AIO.ReadAt(f.TailOffset, tail.data(), tail.size());
        if (tail != f.Tail) return false;
    } catch (const std::exception&) {
        return false;
    }
    FRecovered = f.Recovered;
    FRecoveryReport = f.Report;
    FEntriesChanged = FCommentChanged = false;
    return true;
}

// Checks the end record and central directory only. Entry data is not inflated and no CRC is
// compared, so a file can pass here and still fail in Read.
bool TZipFile::IsValid(const std::string& AFileName) {
    try {
        TZipFile zip;
        zip.Open(AFileName, zmRead);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// [SECTION] Central directory: reading and validation

void TZipFile::ReadCentralDirectory() {
    const uint64_t size = FIO->Size();
    if (size < kEndSize) Damaged("end of central directory not found");
    const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size, kEndSize + kMaxComment));
    std::string tail(tailSize, '\0');
    FIO->ReadAt(size - tailSize, tail.data(), tailSize);
    const uint8_t* t = U8(tail);

    // The last end record whose comment reaches exactly to the end of the file.
    int64_t at = -1;
    for (int64_t i = static_cast<int64_t>(tailSize - kEndSize); i >= 0; --i) {
        if (Get32(t + i) != kEndSig) continue;
        // The comment length has to fit the remaining bytes exactly. In a 100-byte tail with a
        // 2-byte comment the record is at 76, as 76 + 22 + 2 = 100; signature bytes that merely
        // occur inside a comment normally fail this sum and the scan goes on.
        if (static_cast<size_t>(i) + kEndSize + Get16(t + i + 20) == tailSize) {
            at = i;
            break;
        }
    }
    if (at < 0) Damaged("end of central directory not found");
    const uint8_t* e = t + at;
    const uint64_t endPos = size - tailSize + static_cast<uint64_t>(at);
    const uint16_t disk = Get16(e + 4), cdDisk = Get16(e + 6), onDisk = Get16(e + 8), total = Get16(e + 10);
    const uint32_t cdSize = Get32(e + 12), cdOffset = Get32(e + 16);
    if (total == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) throw EZipException("Zip64 archives are not supported");
    // A Zip64 locator is 20 bytes long and stands directly before the end record, so its presence
    // reveals a Zip64 archive even when the ordinary fields look usable. The comparison also keeps
    // endPos - 20 from wrapping in a tiny file.
    if (endPos >= 20) {
        uint8_t loc[4];
        FIO->ReadAt(endPos - 20, loc, 4);
        if (Get32(loc) == kZip64LocatorSig) throw EZipException("Zip64 archives are not supported");
    }
    if (disk != 0 || cdDisk != 0 || onDisk != total) throw EZipException("Zip archives that span several disks are not supported");
    // Added in 64 bits, since two 32-bit fields could wrap round to a small sum and pass. This
    // bound also limits the allocation below to the size of the file.
    if (uint64_t(cdOffset) + cdSize > endPos) Damaged("central directory lies outside the file");

    std::string central(cdSize, '\0');
    FIO->ReadAt(cdOffset, central.data(), cdSize);
    ParseCentralDirectory(U8(central), cdSize, total, cdOffset);
    // Entries refer to this text by offset, not by pointer, so moving the string after parsing
    // leaves them valid.
    FCentral = std::move(central);
    FComment.assign(tail, static_cast<size_t>(at) + kEndSize, std::string::npos);
    // The next Add starts here, over the old directory. That is possible because FCentral holds
    // the directory in memory and Close writes it again behind the last entry.
    FEntriesEnd = cdOffset;
    FDirectoryEnd = endPos;
}

// Walks the variable-length records, checking that the fixed part fits before reading it and the
// full record before stepping over it. Fields that are needed often go into TEntry, the others
// stay in the raw record at RecordOffset, where FileInfo picks them up.
void TZipFile::ParseCentralDirectory(const uint8_t* AData, size_t ASize, uint32_t ACount, uint64_t AEntriesEnd) {
    size_t pos = 0;
    FEntries.reserve(ACount);
    for (uint32_t i = 0; i < ACount; ++i) {
        if (pos + kCentralSize > ASize || Get32(AData + pos) != kCentralSig)
            Damaged(Format("central directory record %u is invalid", i));
        const uint8_t* r = AData + pos;
        TEntry entry{};
        entry.RecordOffset = static_cast<uint32_t>(pos);
        entry.Flag = Get16(r + 8);
        entry.Method = Get16(r + 10);
        entry.CRC = Get32(r + 16);
        entry.CompressedSize = Get32(r + 20);
        entry.UncompressedSize = Get32(r + 24);
        entry.NameLength = Get16(r + 28);
        const size_t extra = Get16(r + 30), comment = Get16(r + 32);
        entry.LocalOffset = Get32(r + 42);
        const size_t recordSize = kCentralSize + entry.NameLength + extra + comment;
        if (pos + recordSize > ASize) Damaged(Format("central directory record %u is invalid", i));
        if (entry.CompressedSize == 0xFFFFFFFF || entry.UncompressedSize == 0xFFFFFFFF || entry.LocalOffset == 0xFFFFFFFF)
            throw EZipException("Zip64 archives are not supported");
        // Only a lower bound: the local header may carry an extra field whose length is not known
        // here. DataOffset makes the exact check when the entry is read.
        if (uint64_t(entry.LocalOffset) + kLocalSize + entry.NameLength + entry.CompressedSize > AEntriesEnd)
            Damaged(Format("entry %u lies outside the file", i));
        FEntries.push_back(entry);
        pos += recordSize;
    }
    // Leftover bytes mean that the entry count and the directory size contradict each other, so
    // the directory is refused as a whole.
    if (pos != ASize) Damaged("central directory size does not match its records");
}

// The view points into FCentral. Adding an entry can reallocate that string, so a view must not be
// kept across Add, Close or Open.
std::string_view TZipFile::NameView(const TEntry& AEntry) const {
    return std::string_view(FCentral.data() + AEntry.RecordOffset + kCentralSize, AEntry.NameLength);
}

std::vector<std::string> TZipFile::FileNames() const {
    std::vector<std::string> names;
    names.reserve(FEntries.size());
    for (const TEntry& e : FEntries) names.emplace_back(NameView(e));
    return names;
}

std::string TZipFile::FileName(int AIndex) const {
    CheckIndex(AIndex);
    return std::string(NameView(FEntries[static_cast<size_t>(AIndex)]));
}

// Combines the parsed entry with the fields left in the raw record. The comment sits behind both
// the name and the extra field, so the extra field's length is needed to find it.
TZipHeader TZipFile::FileInfo(int AIndex) const {
    CheckIndex(AIndex);
    const TEntry& e = FEntries[static_cast<size_t>(AIndex)];
    const uint8_t* r = U8(FCentral) + e.RecordOffset;
    TZipHeader h;
    h.MadeByVersion = Get16(r + 4);
    h.RequiredVersion = Get16(r + 6);
    h.Flag = e.Flag;
    h.CompressionMethod = e.Method;
    h.ModifiedDateTime = Get32(r + 12);
    h.CRC32 = e.CRC;
    h.CompressedSize = e.CompressedSize;
    h.UncompressedSize = e.UncompressedSize;
    h.LocalHeaderOffset = e.LocalOffset;
    h.ExternalAttributes = Get32(r + 38);
    h.FileName = std::string(NameView(e));
    const size_t extra = Get16(r + 30), comment = Get16(r + 32);
    h.FileComment.assign(FCentral, e.RecordOffset + kCentralSize + e.NameLength + extra, comment);
    return h;
}

// Built on the first lookup that needs it and kept up to date by Add. emplace ignores a key that
// is already there, so among names equal without regard to case the first entry wins, just as in
// the linear scan of IndexOf.
void TZipFile::BuildNameIndex() const {
    if (FNameIndexBuilt) return;
    FNameIndex.clear();
    FNameIndex.reserve(FEntries.size());
    for (size_t i = 0; i < FEntries.size(); ++i) FNameIndex.emplace(UpperCase(NameView(FEntries[i])), static_cast<int>(i));
    FNameIndexBuilt = true;
}

int TZipFile::IndexOf(std::string_view AFileName) const {
    if (FEntries.size() < 16) {  // a short list is faster to scan than to index
        for (size_t i = 0; i < FEntries.size(); ++i)
            if (SameText(NameView(FEntries[i]), AFileName)) return static_cast<int>(i);
        return -1;
    }
    BuildNameIndex();
    auto it = FNameIndex.find(UpperCase(AFileName));
    return it == FNameIndex.end() ? -1 : it->second;
}

void TZipFile::SetComment(const std::string& AComment) {
    CheckOpen(true);
    // The end record has a 16-bit field for the comment length, so a longer comment is cut instead
    // of refused. An unchanged comment returns below without marking the archive as changed, which
    // keeps Close from writing.
    std::string cut = AComment.substr(0, kMaxComment);
    if (cut == FComment) return;
    FComment = std::move(cut);
    FCommentChanged = true;
}

// Writes the directory where the entries end, then the end record and comment, and cuts the file
// there. A change of comment alone rewrites just the end record.
void TZipFile::WriteDirectory() {
    std::string end;
    end.reserve(kEndSize + FComment.size());
    Put32(end, kEndSig);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<uint16_t>(FEntries.size()));
    Put16(end, static_cast<uint16_t>(FEntries.size()));
    Put32(end, static_cast<uint32_t>(FCentral.size()));
    Put32(end, static_cast<uint32_t>(FEntriesEnd));
    Put16(end, static_cast<uint16_t>(FComment.size()));
    end += FComment;
    const uint64_t directoryEnd = FEntriesEnd + FCentral.size();
    // The directory on disk can stay only if no entry was added and it ends right where the end
    // record begins. If other bytes lay between the two, directory and end record are both written
    // afresh so that they adjoin.
    if (!FEntriesChanged && FDirectoryEnd == directoryEnd)
        FIO->WriteAt(directoryEnd, {{end.data(), end.size()}});
    else
        FIO->WriteAt(FEntriesEnd, {{FCentral.data(), FCentral.size()}, {end.data(), end.size()}});
    // Old bytes behind the new end must go: had the comment shrunk from 10 to 4 bytes, 6 would
    // remain, and the reader, which wants the comment to reach the end of the file exactly, would
    // not find this end record.
    if (FIO->Size() > directoryEnd + end.size()) FIO->Truncate(directoryEnd + end.size());
    FDirectoryEnd = directoryEnd;
    FEntriesChanged = FCommentChanged = false;
}

// [SECTION] Adding entries

namespace {

constexpr size_t kStoredBlock = 0xFFFF;   // the most one stored deflate block holds
constexpr size_t kTrialMinimum = 16384;   // smaller entries are simply deflated
constexpr size_t kTrialSample = 4096;

// A deflate stream of stored blocks: each block is a header byte (the last one marked final), its
// length and the length's complement, then the bytes as they are. Any inflater reads it. The bytes
// are written from where they lie: only the block headers are made here.
struct TStoredBlocks {
    std::vector<std::array<char, 5>> Headers;
    std::vector<TZipIOPart> Parts;  // header, bytes, header, bytes...
    size_t Size = 0;

    TStoredBlocks(const void* AData, size_t ASize) {
        const auto* p = static_cast<const char*>(AData);
        // Rounds up, and gives empty input one block because a deflate stream needs a final one.
        // 100000 bytes make two blocks of 65535 and 34465 bytes, so Size is 100010.
        const size_t blocks = ASize == 0 ? 1 : (ASize + kStoredBlock - 1) / kStoredBlock;
        // Sized once before any pointer is taken; growing the vector later would leave the
        // pointers in Parts dangling.
        Headers.resize(blocks);
        Parts.reserve(2 * blocks);
        size_t left = ASize;
        for (std::array<char, 5>& h : Headers) {
            const size_t n = std::min(left, kStoredBlock);
            const auto len = static_cast<uint16_t>(n);
            const auto nlen = static_cast<uint16_t>(~len);
            // Bit 0 marks the final block; the zero bits above it give the stored type and pad to
            // a byte boundary. The lengths are little-endian: 34465 is 0x86A1, so the second block
            // of the example starts 01 A1 86 5E 79.
            h = {static_cast<char>(n == left ? 1 : 0), static_cast<char>(len & 0xFF), static_cast<char>(len >> 8),
                 static_cast<char>(nlen & 0xFF), static_cast<char>(nlen >> 8)};
            Parts.push_back({h.data(), h.size()});
            Parts.push_back({p, n});
            p += n;
            left -= n;
        }
        Size = ASize + 5 * blocks;
    }
};

}  // namespace

void TZipFile::Deflate(const void* AData, size_t ASize, std::string& AOut) {
    z_stream& z = FZ->Deflate();
    // deflateBound gives the worst-case size for this stream's settings, so one Z_FINISH call is
    // meant to reach the end; stopping short is treated as an error. The buffer is cut to the
    // bytes produced afterwards.
    AOut.resize(deflateBound(&z, static_cast<uLong>(ASize)));
    z.next_in = static_cast<Bytef*>(const_cast<void*>(AData));
    z.avail_in = static_cast<uInt>(ASize);
    z.next_out = reinterpret_cast<Bytef*>(AOut.data());
    z.avail_out = static_cast<uInt>(AOut.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw EZipException("Deflate compression failed");
    AOut.resize(z.total_out);
}

// The trial: a sample from the middle of the entry (past any header) deflated at the fastest level.
// Data that saves less than a sixteenth there (images, archives, anything already compressed) would
// only cost time to deflate.
bool TZipFile::Compressible(const uint8_t* ASample, size_t ASize) {
    z_stream& z = FZ->Trial();
    uint8_t out[kTrialSample + 64];
    z.next_in = const_cast<Bytef*>(ASample);
    z.avail_in = static_cast<uInt>(ASize);
    z.next_out = out;
    z.avail_out = sizeof out;
    const int rc = deflate(&z, Z_FINISH);
    // For a 4096-byte sample the limit is 4096 - 256 = 3840, so 3839 bytes pass and 3840 do not. A
    // sample that overflows the output buffer never reaches Z_STREAM_END and so also counts as not
    // worth deflating.
    return rc == Z_STREAM_END && z.total_out < ASize - ASize / 16;
}

// Packs the data, writes local header, name and data at FEntriesEnd in one call, and only then
// records the entry in FCentral and FEntries. The central directory reaches the disk in Close. If
// the write throws, the lists and FEntriesEnd are unchanged, and a further Add starts at the same
// offset.
void TZipFile::Add(const void* AData, size_t ASize, const std::string& AArchiveFileName, TZipCompression ACompression) {
    CheckOpen(true);
    if (AArchiveFileName.empty() || AArchiveFileName.size() > 0xFFFF) throw EZipException("Invalid zip entry name");
    if (FEntries.size() >= 0xFFFF)
        throw EZipException("Zip file holds the most entries the format allows without Zip64 (65535)");
    if (ASize > 0xFFFFFFFEu) throw EZipException("Zip entry \"" + AArchiveFileName + "\" is larger than 4 GB");

    // Taken over the original bytes, not the packed ones, because Read checks the CRC after
    // inflating.
    const uint32_t crc = static_cast<uint32_t>(crc32_z(0, static_cast<const Bytef*>(AData), ASize));
    std::string packed;
    std::optional<TStoredBlocks> stored;
    const void* data = AData;
    size_t dataSize = ASize;
    // The size test has to come first: it guarantees that the sample lies inside the data. For
    // 16384 bytes the sample runs from 8192 - 2048 = 6144 up to 10240.
    if (ACompression == zcDeflate &&
        (ASize < kTrialMinimum || Compressible(static_cast<const uint8_t*>(AData) + ASize / 2 - kTrialSample / 2, kTrialSample))) {
        Deflate(AData, ASize, packed);
        data = packed.data();
        dataSize = packed.size();
    } else if (ACompression == zcDeflate) {
        // Still a valid deflate stream, just made of stored blocks, so the entry keeps the deflate
        // method and needs no special handling when read.
        dataSize = stored.emplace(AData, ASize).Size;
    }
    const uint64_t offset = FEntriesEnd;
    const uint64_t entrySize = kLocalSize + AArchiveFileName.size() + dataSize;
    // Offsets and sizes are 32-bit fields, so the limit counts everything Close will still append:
    // the directory with this entry's record, the end record and the longest comment. Refusing
    // here means Close does not discover the overflow after the data is written.
    if (offset + entrySize + FCentral.size() + kCentralSize + AArchiveFileName.size() + kEndSize + kMaxComment > 0xFFFFFFFFu)
        throw EZipException("Zip file would grow beyond 4 GB");

    const uint32_t when = DosDateTimeNow();
    const auto method = static_cast<uint16_t>(ACompression);
    const auto nameLength = static_cast<uint16_t>(AArchiveFileName.size());
    std::string local;
    local.reserve(kLocalSize + nameLength);
    Put32(local, kLocalSig);
    Put16(local, kNeeded);
    Put16(local, kFlagUtf8);
    Put16(local, method);
    Put32(local, when);
    Put32(local, crc);
    Put32(local, static_cast<uint32_t>(dataSize));
    Put32(local, static_cast<uint32_t>(ASize));
    Put16(local, nameLength);
    // No extra field, so the data begins right after the name; entrySize relies on this.
    Put16(local, 0);
    local += AArchiveFileName;
    // Even when this write fails halfway, the directory written by Close lands at the same place and
    // leaves the earlier entries as a complete archive.
    FEntriesChanged = true;
    if (stored) {
        // The header goes in front of the block list so that the entry is written by a single
        // gathered call. Only pointers move; the payload is written from the caller's memory.
        stored->Parts.insert(stored->Parts.begin(), {local.data(), local.size()});
        FIO->WriteAt(offset, stored->Parts.data(), stored->Parts.size());
    } else {
        FIO->WriteAt(offset, {{local.data(), local.size()}, {data, dataSize}});
    }

    TEntry entry{};
    // Has to be taken before the record is appended: it is the position where the record starts,
    // and NameView and FileInfo count from it.
    entry.RecordOffset = static_cast<uint32_t>(FCentral.size());
    entry.NameLength = nameLength;
    entry.Flag = kFlagUtf8;
    entry.Method = method;
    entry.CRC = crc;
    entry.CompressedSize = static_cast<uint32_t>(dataSize);
    entry.UncompressedSize = static_cast<uint32_t>(ASize);
    entry.LocalOffset = static_cast<uint32_t>(offset);
    // Field order and widths must match the offsets that ParseCentralDirectory and FileInfo read
    // from; together the fixed fields make up kCentralSize bytes, followed by the name.
    Put32(FCentral, kCentralSig);
    Put16(FCentral, kMadeBy);
    Put16(FCentral, kNeeded);
    Put16(FCentral, kFlagUtf8);
    Put16(FCentral, method);
    Put32(FCentral, when);
    Put32(FCentral, crc);
    Put32(FCentral, entry.CompressedSize);
    Put32(FCentral, entry.UncompressedSize);
    Put16(FCentral, nameLength);
    Put16(FCentral, 0);  // extra
    Put16(FCentral, 0);  // comment
    Put16(FCentral, 0);  // disk
    Put16(FCentral, 0);  // internal attributes
    Put32(FCentral, kFileAttributes);
    Put32(FCentral, entry.LocalOffset);
    FCentral += AArchiveFileName;
    FEntries.push_back(entry);
    // Keeps an index that is already built in step. A repeated name leaves the earlier position in
    // place, so lookup by name goes on returning the first entry, and the newer one is reachable
    // by its index.
    if (FNameIndexBuilt) FNameIndex.emplace(UpperCase(AArchiveFileName), static_cast<int>(FEntries.size() - 1));
    FEntriesEnd = offset + entrySize;
}

void TZipFile::Add(const TBytes& AData, const std::string& AArchiveFileName, TZipCompression ACompression) {
    Add(AData.data(), AData.size(), AArchiveFileName, ACompression);
}

void TZipFile::Add(const std::string& AData, const std::string& AArchiveFileName, TZipCompression ACompression) {
    Add(AData.data(), AData.size(), AArchiveFileName, ACompression);
}

// Adds the whole stream wherever its position stands. A memory stream is packed straight from its
// buffer without a copy; other streams are rewound and read into memory in full.
void TZipFile::Add(TStream* AData, const std::string& AArchiveFileName, TZipCompression ACompression) {
    if (!AData) throw EArgumentException("TZipFile.Add: no stream");
    if (auto* memory = dynamic_cast<TMemoryStream*>(AData)) {
        Add(memory->Memory(), static_cast<size_t>(memory->Size()), AArchiveFileName, ACompression);
        return;
    }
    AData->SetPosition(0);
    const TBytes bytes = AData->ReadRemaining();
    Add(bytes, AArchiveFileName, ACompression);
}

// [SECTION] Reading entries

uint64_t TZipFile::DataOffset(const TEntry& AEntry, std::string_view AName) {
    uint8_t h[kLocalSize];
    if (uint64_t(AEntry.LocalOffset) + kLocalSize > FEntriesEnd) Damaged(Format("entry \"%.*s\" lies outside the file", int(AName.size()), AName.data()));
    FIO->ReadAt(AEntry.LocalOffset, h, kLocalSize);
    if (Get32(h) != kLocalSig) Damaged(Format("entry \"%.*s\" has no local header", int(AName.size()), AName.data()));
    const uint64_t data = uint64_t(AEntry.LocalOffset) + kLocalSize + Get16(h + 26) + Get16(h + 28);
    if (data + AEntry.CompressedSize > FEntriesEnd)
        Damaged(Format("entry \"%.*s\" lies outside the file", int(AName.size()), AName.data()));
    return data;
}

// Inflates a whole entry into a buffer of exactly the declared size and accepts it only if the
// stream ends there. More output, less output and broken data are told apart by the result code
// and total_out.
void TZipFile::Inflate(const uint8_t* ASrc, size_t ASrcSize, uint8_t* ADest, size_t ADestSize, std::string_view AName) {
    z_stream& z = FZ->Inflate();
    z.next_in = const_cast<Bytef*>(ASrc);
    z.avail_in = static_cast<uInt>(ASrcSize);
    // One spare byte shows an entry that expands beyond its declared size.
    uint8_t spare = 0;
    // zlib needs a valid output address even when nothing is expected, so an empty entry gets the
    // spare byte.
    z.next_out = ADestSize ? ADest : &spare;
    z.avail_out = ADestSize ? static_cast<uInt>(ADestSize) : 1;
    int rc = inflate(&z, Z_FINISH);
    // A full buffer does not yet mean too much data: the end-of-stream code may still be unread.
    // The second call then ends the stream with total_out unchanged, while a byte of real data
    // lands in spare and makes total_out one larger than declared.
    if (rc == Z_BUF_ERROR && z.avail_out == 0 && ADestSize > 0) {
        z.next_out = &spare;
        z.avail_out = 1;
        rc = inflate(&z, Z_FINISH);
    }
    const std::string name(AName);
    if (rc != Z_STREAM_END) {
        if (z.total_out > ADestSize)
            throw EZipException("Zip entry \"" + name + "\" is damaged: it expands beyond its declared size");
        throw EZipException("Zip entry \"" + name + "\" is damaged: its compressed data is invalid");
    }
    if (z.total_out != ADestSize) throw EZipException("Zip entry \"" + name + "\" is damaged: its size does not match its header");
}

// Refuses an entry from its directory fields alone as far as possible, before memory is allocated
// or data read. What remains is located, read, inflated if needed, and returned only after its CRC
// matches, so a caller never receives partial data.
TBytes TZipFile::Read(int AIndex) {
    CheckOpen(false);
    CheckIndex(AIndex);
    const TEntry e = FEntries[static_cast<size_t>(AIndex)];
    const std::string name(NameView(e));
    if (e.Flag & kFlagEncrypted) throw EZipException("Zip entry \"" + name + "\" is encrypted: not supported");
    if (e.Method != zcStored && e.Method != zcDeflate)
        throw EZipException(Format("Zip entry \"%s\" uses unsupported compression method %d", name.c_str(), e.Method));
    // Both sizes are held to the limit, since both become allocations below; the packed size is
    // taken from the archive just like the unpacked one.
    if (int64_t(e.UncompressedSize) > FMaxEntrySize || int64_t(e.CompressedSize) > FMaxEntrySize)
        throw EZipException(Format("Zip entry \"%s\" expands to %u bytes, more than the limit of %lld", name.c_str(),
                                   e.UncompressedSize, static_cast<long long>(FMaxEntrySize)));
    if (e.Method == zcStored && e.CompressedSize != e.UncompressedSize)
        throw EZipException("Zip entry \"" + name + "\" is damaged: its size does not match its header");
    // deflate expands at most 1032 to 1: a larger claim is a lie, refused before any allocation
    if (e.Method == zcDeflate && uint64_t(e.UncompressedSize) > uint64_t(e.CompressedSize) * 1032 + 1024)
        throw EZipException("Zip entry \"" + name + "\" is damaged: its declared size is impossible for its data");
    const uint64_t offset = DataOffset(e, name);
    TBytes packed(e.CompressedSize);
    FIO->ReadAt(offset, packed.data(), packed.size());
    TBytes out;
    if (e.Method == zcStored) {
        // Stored data is already the result, so the buffer is handed over instead of copied.
        out = std::move(packed);
    } else {
        out.resize(e.UncompressedSize);
        Inflate(packed.data(), packed.size(), out.data(), out.size(), name);
    }
    if (static_cast<uint32_t>(crc32_z(0, out.data(), out.size())) != e.CRC)
        throw EZipException("Zip entry \"" + name + "\" is damaged: CRC mismatch");
    return out;
}

// Uses IndexOf, so case is ignored and the first of several equal names is read.
TBytes TZipFile::Read(std::string_view AFileName) {
    CheckOpen(false);
    const int index = IndexOf(AFileName);
    if (index < 0) throw EZipException("File \"" + std::string(AFileName) + "\" not found in zip archive");
    return Read(index);
}

// The entry is read and verified in full before the stream is created, so damage shows up here and
// not during later reads. Nothing in this class keeps the returned pointer.
TStream* TZipFile::ReadStream(int AIndex) {
    return new TBytesStream(Read(AIndex));
}

// Tests the name alone, without looking at the disk. Both slashes separate parts, because Extract
// turns backslashes into slashes. A part is refused only if it is exactly "..": "a/../b" fails
// while "a..b/c" passes. A NUL is refused since system calls would end the path there.
bool TZipFile::IsSafeEntryName(std::string_view AName) {
    if (AName.empty() || AName.find('\0') != std::string_view::npos) return false;
    if (AName[0] == '/' || AName[0] == '\\') return false;
    if (AName.size() >= 2 && AName[1] == ':') return false;  // a drive letter
    size_t start = 0;
    while (start <= AName.size()) {
        size_t end = AName.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = AName.size();
        if (AName.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

void TZipFile::Extract(int AIndex, const std::string& APath) {
    CheckOpen(false);
    CheckIndex(AIndex);
    const std::string name = FileName(AIndex);
    if (!IsSafeEntryName(name))
        throw EZipException("Zip entry name \"" + name + "\" is unsafe: it would be extracted outside the target folder");
    std::string relative = StringReplaceAll(name, "\\", "/");
    const std::string target = TPath::Combine(APath, relative);
    // A trailing slash marks a folder entry, which has no data to write, so the folder is created
    // and Read is skipped.
    if (!relative.empty() && relative.back() == '/') {
        TDirectory::CreateDirectory(target);
        return;
    }
    // Read comes before the folder is created and the file written, so a damaged entry leaves
    // nothing of its own behind.
    const TBytes data = Read(AIndex);
    TDirectory::CreateDirectory(TPath::GetDirectoryName(target));
    TFile::WriteAllBytes(target, data);
}

void TZipFile::ExtractAll(const std::string& APath) {
    CheckOpen(false);
    for (int i = 0; i < FileCount(); ++i)  // check every name first: nothing is written for a hostile archive
        if (!IsSafeEntryName(FileName(i)))
            throw EZipException("Zip entry name \"" + FileName(i) + "\" is unsafe: it would be extracted outside the target folder");
    // Data is verified entry by entry, so an entry that fails here ends the run with the earlier
    // ones already extracted.
    for (int i = 0; i < FileCount(); ++i) Extract(i, APath);
}

// [SECTION] Recovery from local headers

// Walks the local headers from the start of the file and keeps every entry whose data is complete
// and whose CRC matches; the first one that is not ends the walk. Rebuilds FCentral and FEntries.
TZipRecoveryReport TZipFile::RecoverEntries(TZipIO& AIO, bool AVerifyData) {
    TZipRecoveryReport report;
    report.Damaged = true;
    FCentral.clear();
    FEntries.clear();
    FNameIndex.clear();
    FNameIndexBuilt = false;
    FComment.clear();
    const uint64_t size = AIO.Size();
    uint64_t pos = 0;
    std::vector<uint8_t> packed, chunk(64 * 1024);
    while (pos + kLocalSize <= size && FEntries.size() < 0xFFFF) {
        uint8_t h[kLocalSize];
        AIO.ReadAt(pos, h, kLocalSize);
        // This is also the normal end of the walk: behind the last entry comes the central
        // directory, whose signature differs.
        if (Get32(h) != kLocalSig) break;
        const uint16_t flag = Get16(h + 6), method = Get16(h + 8);
        const uint32_t when = Get32(h + 10), crc = Get32(h + 14), csize = Get32(h + 18), usize = Get32(h + 22);
        const uint16_t nameLength = Get16(h + 26), extraLength = Get16(h + 28);
        // Sizes that come after the data give no way to the next header, and encrypted data cannot
        // be checked against its CRC, so such an entry ends the walk like a damaged one.
        if ((flag & (kFlagEncrypted | kFlagDescriptor)) || (method != zcStored && method != zcDeflate) || nameLength == 0) break;
        if (int64_t(usize) > FMaxEntrySize || int64_t(csize) > FMaxEntrySize) break;
        if (method == zcStored && csize != usize) break;
        const uint64_t dataStart = pos + kLocalSize + nameLength + extraLength;
        const uint64_t dataEnd = dataStart + csize;
        if (dataEnd > size || dataEnd > 0xFFFFFFFFu) break;
        std::string name(nameLength, '\0');
        AIO.ReadAt(pos + kLocalSize, name.data(), nameLength);
        if (AVerifyData) {
            packed.resize(csize);
            AIO.ReadAt(dataStart, packed.data(), csize);
            uLong check = 0;
            bool ok = true;
            if (method == zcStored) {
                check = crc32_z(0, packed.data(), packed.size());
            } else {
                z_stream& z = FZ->Inflate();
                z.next_in = packed.data();
                z.avail_in = static_cast<uInt>(packed.size());
                uint64_t produced = 0;
                int rc = Z_OK;
                // Inflates through a fixed 64 KB buffer, because only the length and CRC matter
                // here. Output is counted before it enters the CRC, and the loop stops once it
                // exceeds the declared size, so a false header cannot keep it running.
                while (rc == Z_OK) {
                    z.next_out = chunk.data();
                    z.avail_out = static_cast<uInt>(chunk.size());
                    rc = inflate(&z, Z_NO_FLUSH);
                    const size_t n = chunk.size() - z.avail_out;
                    produced += n;
                    if (produced > usize) break;
                    check = crc32_z(check, chunk.data(), n);
                    if (rc == Z_OK && n == 0 && z.avail_in == 0) break;  // input ended inside the stream
                }
                // Both conditions are needed: the stream must reach its end marker and have
                // produced exactly the declared number of bytes.
                ok = rc == Z_STREAM_END && produced == usize;
            }
            if (!ok || static_cast<uint32_t>(check) != crc) break;
        }
        TEntry entry{};
        entry.RecordOffset = static_cast<uint32_t>(FCentral.size());
        entry.NameLength = nameLength;
        entry.Flag = flag;
        entry.Method = method;
        entry.CRC = crc;
        entry.CompressedSize = csize;
        entry.UncompressedSize = usize;
        entry.LocalOffset = static_cast<uint32_t>(pos);
        // Builds a central record from the local header in the layout Add writes. Extra fields are
        // left out, and entry comments and original attributes, which only the central directory
        // held, are replaced by none and by the default file mode.
        Put32(FCentral, kCentralSig);
        Put16(FCentral, kMadeBy);
        Put16(FCentral, Get16(h + 4));
        Put16(FCentral, flag);
        Put16(FCentral, method);
        Put32(FCentral, when);
        Put32(FCentral, crc);
        Put32(FCentral, csize);
        Put32(FCentral, usize);
        Put16(FCentral, nameLength);
        Put16(FCentral, 0);
        Put16(FCentral, 0);
        Put16(FCentral, 0);
        Put16(FCentral, 0);
        Put32(FCentral, kFileAttributes);
        Put32(FCentral, entry.LocalOffset);
        FCentral += name;
        FEntries.push_back(entry);
        // Moved only after the entry has passed every check, so whenever the loop stops, pos is
        // the end of the last kept entry.
        pos = dataEnd;
    }
    report.KeptEntries = static_cast<int>(FEntries.size());
    // Counts local headers and names along with the data. The dropped bytes include whatever is
    // left of the old directory and end record, not just lost entries.
    report.KeptBytes = static_cast<int64_t>(pos);
    report.DroppedBytes = static_cast<int64_t>(size - pos);

    // An end record still at the end of the file (the previous one, when the writer died while
    // writing an entry) gives back the comment.
    const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size - pos, kEndSize + kMaxComment));
    if (tailSize >= kEndSize) {
        std::string tail(tailSize, '\0');
        AIO.ReadAt(size - tailSize, tail.data(), tailSize);
        const uint8_t* t = U8(tail);
        for (int64_t i = static_cast<int64_t>(tailSize - kEndSize); i >= 0; --i) {
            if (Get32(t + i) == kEndSig && static_cast<size_t>(i) + kEndSize + Get16(t + i + 20) == tailSize) {
                FComment.assign(tail, static_cast<size_t>(i) + kEndSize, std::string::npos);
                report.CommentKept = true;
                break;
            }
        }
    }
    FEntriesEnd = pos;
    FDirectoryEnd = pos;
    return report;
}

// Tries three ways in turn: the directory in memory if the file is unchanged, a normal open, and a
// rebuild from the local headers. Only EZipException leads to the rebuild; other errors, such as a
// file that cannot be opened, pass to the caller. The archive ends up open for reading, and the
// report says whether entries were dropped.
TZipRecoveryReport TZipFile::OpenRecovered(const std::string& AFileName) {
    Close();
    auto reuse = std::make_unique<TZipFileIO>(AFileName, O_RDONLY);
    // Here a recovered directory may be reused, which avoids walking and inflating the whole
    // damaged file again; the earlier report comes back with it.
    if (TryReuseDirectory(*reuse, AFileName, true)) {
        FIO = std::move(reuse);
        FMode = zmRead;
        return FRecoveryReport;
    }
    reuse.reset();
    try {
        Open(AFileName, zmRead);
        return {};
    } catch (const EZipException& e) {
        Close();
        FLastFile.reset();
        auto io = std::make_unique<TZipFileIO>(AFileName, O_RDONLY);
        // Runs before FIO and FMode are set, so if reading fails during the walk the object stays
        // closed.
        TZipRecoveryReport report = RecoverEntries(*io, true);
        report.Reason = e.Message;
        FIO = std::move(io);
        FMode = zmRead;
        FEntriesChanged = FCommentChanged = false;
        // Marks the fingerprint that Close will take, so that only OpenRecovered accepts this
        // directory again.
        FRecovered = true;
        FRecoveryReport = report;
        return report;
    }
}

// Same as the file version but without the reuse step, since a stream has no identity to compare.
// The stream itself is not changed, and the caller keeps ownership.
TZipRecoveryReport TZipFile::OpenRecovered(TStream* AStream) {
    try {
        Open(AStream, zmRead);
        return {};
    } catch (const EZipException& e) {
        Close();
        auto io = std::make_unique<TZipStreamIO>(AStream);
        TZipRecoveryReport report = RecoverEntries(*io, true);
        report.Reason = e.Message;
        FIO = std::move(io);
        FMode = zmRead;
        FEntriesChanged = FCommentChanged = false;
        FRecovered = true;
        FRecoveryReport = report;
        return report;
    }
}

// Works on a separate TZipFile, so an archive open elsewhere does not learn of the change until it
// is reopened. An intact file is closed again without being written.
TZipRecoveryReport TZipFile::Repair(const std::string& AFileName) {
    TZipFile zip;
    TZipRecoveryReport report = zip.OpenRecovered(AFileName);
    zip.Close();
    if (!report.Damaged) return report;
    // The rebuilt directory is still held: write it after the last complete entry.
    zip.FIO = std::make_unique<TZipFileIO>(AFileName, O_RDWR);
    zip.FMode = zmReadWrite;
    // Makes Close write the directory and end record at FEntriesEnd and cut the file behind them.
    // The dropped bytes are gone from the file after that.
    zip.FEntriesChanged = true;
    // The file will be an ordinary archive again, so the fingerprint taken in Close must use the
    // normal layout.
    zip.FRecovered = false;
    zip.Close();
    return report;
}
