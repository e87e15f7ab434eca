// The zip reader on arbitrary bytes: the directory, every entry, the recovery from local headers,
// and an addition to an archive that opened. Anything but the reader's own exceptions is a fault.
#include <cstdint>
#include <cstdlib>

#include "rtl/Streams.h"
#include "rtl/Zip.h"

namespace {

constexpr int64_t MaxEntry = int64_t(16) << 20;

void ReadEntries(TZipFile& AZip) {
    for (int i = 0; i < AZip.FileCount(); ++i) {
        const TZipHeader h = AZip.FileInfo(i);
        TZipFile::IsSafeEntryName(h.FileName);
        try {
            const TBytes data = AZip.Read(i);
            if (data.size() != h.UncompressedSize) std::abort();  // a read entry has its declared size
        } catch (const Exception&) {
        }
    }
    if (AZip.FileCount() > 0) AZip.IndexOf(AZip.FileName(AZip.FileCount() - 1));
}

void OpenAndRead(const TBytes& AInput) {
    TBytesStream stream(AInput);
    TZipFile zip;
    zip.SetMaxEntrySize(MaxEntry);
    try {
        zip.Open(&stream, zmRead);
    } catch (const Exception&) {
        return;
    }
    ReadEntries(zip);
}

void Recover(const TBytes& AInput) {
    TBytesStream stream(AInput);
    TZipFile zip;
    zip.SetMaxEntrySize(MaxEntry);
    try {
        zip.OpenRecovered(&stream);
    } catch (const Exception&) {
        return;
    }
    ReadEntries(zip);
}

// An archive that opens for writing takes one more entry and still opens, with that entry readable.
void Append(const TBytes& AInput) {
    TBytesStream stream(AInput);
    {
        TZipFile zip;
        try {
            zip.Open(&stream, zmReadWrite);
        } catch (const Exception&) {
            return;
        }
        if (zip.FileCount() >= 0xFFFF) return;
        zip.Add(std::string("appended by the fuzzer"), "fuzz/appended.txt");
        zip.Close();
    }
    TZipFile again;
    again.Open(&stream, zmRead);
    const TBytes last = again.Read(again.FileCount() - 1);
    if (std::string(last.begin(), last.end()) != "appended by the fuzzer") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const TBytes input(AData, AData + ASize);
    OpenAndRead(input);
    Recover(input);
    Append(input);
    return 0;
}
