/*
 * Implements byte streams over a growable memory buffer and over a POSIX file descriptor. The base
 * class builds its helpers on the virtual Read, Write and Seek: ReadBuffer and WriteBuffer repeat
 * partial transfers until the count is met, and copying, loading and saving go through them. Read
 * and Write report a transfer that cannot go on as 0 bytes, and these two wrappers turn that into
 * an exception. The memory streams share one buffer and one position, while the file stream leaves
 * its position to the kernel.
 */
#include "rtl/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

KIVO_IMPLEMENT_CLASS(TStream, "System.Classes")
KIVO_IMPLEMENT_CLASS(TMemoryStream, "System.Classes")
KIVO_IMPLEMENT_CLASS(TBytesStream, "System.Classes")
KIVO_IMPLEMENT_CLASS(TStringStream, "System.Classes")
KIVO_IMPLEMENT_CLASS(TFileStream, "System.Classes")

// [SECTION] TStream

int64_t TStream::Size() {
    // Measuring moves the position to the end, so the old one is taken first and restored
    // afterwards.
    const int64_t pos = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError(ClassName() + " cannot change its size"); }

void TStream::ReadBuffer(void* ABuffer, int64_t ACount) {
    if (ACount < 0) throw EReadError("Stream read error");
    auto* p = static_cast<uint8_t*>(ABuffer);
    int64_t done = 0;
    while (done < ACount) {
        const int64_t n = Read(p + done, ACount - done);
        // Zero bytes means the end or a failed read. Bytes from earlier rounds stay in ABuffer,
        // and the position has moved past them.
        if (n <= 0) throw EReadError("Stream read error");
        done += n;
    }
}

void TStream::WriteBuffer(const void* ABuffer, int64_t ACount) {
    if (ACount < 0) throw EWriteError("Stream write error");
    const auto* p = static_cast<const uint8_t*>(ABuffer);
    int64_t done = 0;
    while (done < ACount) {
        const int64_t n = Write(p + done, ACount - done);
        if (n <= 0) throw EWriteError("Stream write error");
        done += n;
    }
}

// Works in chunks of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928. A source that ends
// early raises EReadError after the earlier chunks have already been written.
int64_t TStream::CopyFrom(TStream* ASource, int64_t ACount) {
    if (!ASource) throw EArgumentException("CopyFrom: no source stream");
    if (ACount <= 0) {
        ASource->SetPosition(0);
        ACount = ASource->Size();
    }
    constexpr int64_t kChunk = 64 * 1024;
    std::vector<uint8_t> buf(static_cast<size_t>(std::min(ACount, kChunk)));
    int64_t left = ACount;
    while (left > 0) {
        const int64_t n = std::min(left, kChunk);
        ASource->ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= n;
    }
    return ACount;
}

TBytes TStream::ReadRemaining() {
    // The position may lie beyond the end, which would make the difference negative.
    const int64_t left = std::max<int64_t>(0, Size() - Position());
    TBytes out(static_cast<size_t>(left));
    ReadBuffer(out.data(), left);
    return out;
}

// [SECTION] TMemoryStream

int64_t TMemoryStream::Read(void* ABuffer, int64_t ACount) {
    // Limits the count to what is left: size 10, position 8 and ACount 5 give 2. A position past
    // the end or a negative ACount gives 0.
    const int64_t n = std::clamp<int64_t>(Size() - FPosition, 0, std::max<int64_t>(ACount, 0));
    if (n > 0) std::memcpy(ABuffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* ABuffer, int64_t ACount) {
    if (ACount <= 0) return 0;
    const int64_t end = FPosition + ACount;
    // With size 3, position 5 and 2 bytes to write, the buffer grows to 7 and bytes 3 and 4 become
    // zero. Growing may move the buffer, so a pointer taken from Memory() earlier must not be
    // kept.
    if (end > Size()) FData.resize(static_cast<size_t>(end));
    std::memcpy(FData.data() + FPosition, ABuffer, static_cast<size_t>(ACount));
    FPosition = end;
    return ACount;
}

int64_t TMemoryStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
    int64_t base = 0;
    if (AOrigin == soCurrent) base = FPosition;
    if (AOrigin == soEnd) base = Size();
    if (base + AOffset < 0) throw EStreamError("Invalid stream position " + IntToStr(base + AOffset));
    FPosition = base + AOffset;  // beyond the end is allowed; the next write fills the gap with zeros
    return FPosition;
}

void TMemoryStream::SetSize(int64_t ANewSize) {
    if (ANewSize < 0) throw EStreamError("Invalid stream size " + IntToStr(ANewSize));
    FData.resize(static_cast<size_t>(ANewSize));
    FPosition = std::min(FPosition, ANewSize);
}

void TMemoryStream::Clear() {
    FData.clear();
    FData.shrink_to_fit();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* AStream) {
    AStream->SetPosition(0);
    const int64_t size = AStream->Size();
    // Reads into a separate buffer, so a failed read leaves the old content in place.
    TBytes data(static_cast<size_t>(size));
    AStream->ReadBuffer(data.data(), size);
    FData = std::move(data);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& AFileName) {
    TFileStream f(AFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

void TMemoryStream::SaveToStream(TStream* AStream) { AStream->WriteBuffer(FData.data(), Size()); }

void TMemoryStream::SaveToFile(const std::string& AFileName) {
    TFileStream f(AFileName, fmCreate);
    SaveToStream(&f);
}

// [SECTION] TStringStream

std::string TStringStream::ReadString(int64_t ACount) {
    // The string is sized to the bytes that are really left, so a short read leaves no padding
    // zeros at its end.
    std::string out(static_cast<size_t>(std::clamp<int64_t>(Size() - FPosition, 0, std::max<int64_t>(ACount, 0))), '\0');
    Read(out.data(), static_cast<int64_t>(out.size()));
    return out;
}

// [SECTION] TFileStream

TFileStream::TFileStream(const std::string& AFileName, uint16_t AMode) : FFileName(AFileName) {
    // Compares the whole mask, so or-ed share bits do not disturb the test. The file is opened for
    // reading as well as writing, and existing content is cut to nothing.
    if ((AMode & fmCreate) == fmCreate) {
        FHandle = ::open(AFileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", AFileName.c_str(), std::strerror(errno)));
        return;
    }
    int flags = O_RDONLY;
    // The low two bits hold the access mode: fmOpenRead with fmShareDenyWrite is 0x0020, whose low
    // bits are 0, so the file is opened read-only.
    if ((AMode & 3) == fmOpenWrite) flags = O_WRONLY;
    if ((AMode & 3) == fmOpenReadWrite) flags = O_RDWR;
    FHandle = ::open(AFileName.c_str(), flags | O_CLOEXEC);
    // Saved at once, because the calls below may change errno before the message is built.
    int err = errno;
    if (FHandle >= 0) {
        struct stat st {};
        // A directory can be opened read-only without an error, so it is turned away here. The
        // handle is closed by hand because the destructor does not run when a constructor throws.
        if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(FHandle);
            FHandle = -1;
            err = EISDIR;
        }
    }
    if (FHandle < 0) throw EFOpenError(Format("Cannot open file \"%s\". %s", AFileName.c_str(), std::strerror(err)));
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* ABuffer, int64_t ACount) {
    if (ACount <= 0) return 0;
    ssize_t n;
    // A call interrupted by a signal before any transfer is simply repeated. Other errors come
    // back as 0, which ReadBuffer reports as EReadError.
    do n = ::read(FHandle, ABuffer, static_cast<size_t>(ACount));
    while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* ABuffer, int64_t ACount) {
    if (ACount <= 0) return 0;
    ssize_t n;
    do n = ::write(FHandle, ABuffer, static_cast<size_t>(ACount));
    while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
    const int whence = AOrigin == soBeginning ? SEEK_SET : AOrigin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(FHandle, AOffset, whence);
    if (pos < 0) throw EStreamError(Format("Cannot seek in \"%s\". %s", FFileName.c_str(), std::strerror(errno)));
    return pos;
}

int64_t TFileStream::Size() {
    struct stat st {};
    // Asking the descriptor leaves the position alone; seeking is only the fallback.
    if (::fstat(FHandle, &st) != 0) return TStream::Size();
    return st.st_size;
}

void TFileStream::SetSize(int64_t ANewSize) {
    if (::ftruncate(FHandle, ANewSize) != 0)
        throw EStreamError(Format("Cannot set the size of \"%s\". %s", FFileName.c_str(), std::strerror(errno)));
    // ftruncate does not move the file position, so it is pulled back to the new end, as in
    // TMemoryStream.
    if (Position() > ANewSize) SetPosition(ANewSize);
}
