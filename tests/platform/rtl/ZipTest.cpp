// The zip archive: round trips, appending in place, hostile archives, recovery of torn files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>

#include "TestSupport.h"
#include "rtl/IOUtils.h"
#include "rtl/Zip.h"

namespace {

TBytes Text(const std::string& AText) { return TBytes(AText.begin(), AText.end()); }

// Fills the buffer one 32-bit word at a time; the last copy takes what is left, so a size of 3001
// ends with a single byte. The seed fixes the output, which lets a test build the expected data
// again instead of keeping it.
TBytes Noise(size_t ASize, unsigned ASeed) {
    std::mt19937 rng(ASeed);
    TBytes out(ASize);
    for (size_t i = 0; i < ASize; i += 4) {
        const uint32_t word = rng();
        std::memcpy(out.data() + i, &word, std::min<size_t>(4, ASize - i));
    }
    return out;
}

// Runs a shell command; -1 when the tool is not installed.
int Shell(const std::string& ACommand) {
    // system() hands back a wait status, not an exit code, so the code has to be unpacked first. A
    // shell that did not exit normally gives -1, which no caller mistakes for success because they
    // compare with 0.
    const int rc = std::system((ACommand + " >/dev/null 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
// The checks with outside tools are guarded by this, so a machine without unzip still runs the
// rest of each test.
bool HaveUnzip() { return Shell("command -v unzip") == 0; }

// Reads low byte first. The top byte is widened before its shift because a promoted int would
// overflow on values from 0x80 up. There is no bounds check: AAt + 3 must lie inside the buffer.
uint32_t Get32(const TBytes& B, size_t AAt) {
    return B[AAt] | (B[AAt + 1] << 8) | (B[AAt + 2] << 16) | (uint32_t(B[AAt + 3]) << 24);
}
// The inverse of Get32. It overwrites in place and never grows the buffer, so offsets found
// earlier stay valid after a patch.
void Put32(TBytes& B, size_t AAt, uint32_t AValue) {
    for (int i = 0; i < 4; ++i) B[AAt + i] = static_cast<uint8_t>(AValue >> (8 * i));
}
// Counts, flags, methods and name lengths are 16 bits wide in the zip records; patching them with
// Put32 would also destroy the field that follows.
void Put16(TBytes& B, size_t AAt, uint16_t AValue) {
    B[AAt] = static_cast<uint8_t>(AValue);
    B[AAt + 1] = static_cast<uint8_t>(AValue >> 8);
}
// Returns the first match at or after AFrom, or npos. The bound is written as i + 4 <= size
// because size - 4 would wrap around for buffers shorter than four bytes.
size_t FindSig(const TBytes& B, uint32_t ASig, size_t AFrom = 0) {
    for (size_t i = AFrom; i + 4 <= B.size(); ++i)
        if (Get32(B, i) == ASig) return i;
    return std::string::npos;
}

// The bytes are taken only after Close, when the archive is complete. The stream is declared
// before the zip so that it outlives the object holding its address.
TBytes ArchiveBytes(const std::vector<std::pair<std::string, TBytes>>& AEntries, const std::string& AComment = {},
                    TZipCompression ACompression = zcDeflate) {
    TBytesStream stream;
    TZipFile zip;
    zip.Open(&stream, zmWrite);
    for (auto& [name, data] : AEntries) zip.Add(data, name, ACompression);
    zip.SetComment(AComment);
    zip.Close();
    return stream.Bytes();
}

std::string WriteTemp(const TBytes& ABytes, const std::string& AName) {
    const std::string path = TPath::Combine(MakeTempDir("kivo-zip"), AName);
    TFile::WriteAllBytes(path, ABytes);
    return path;
}

}  // namespace

TEST(Zip, RoundTripKeepsNamesOrderDataAndComment) {
    const std::string dir = MakeTempDir("kivo-zip");
    const std::string path = TPath::Combine(dir, "a.zip");
    const TBytes big = Noise(200000, 1);
    {
        // The writer lives in its own scope, so the reader below starts from the file alone and
        // can't profit from anything the writer still remembers.
        TZipFile zip;
        zip.Open(path, zmWrite);
        zip.Add(Text("{\"a\":1}"), "sessioninfo.json");
        zip.Add(big, "BM/{0}.png");
        zip.Add(Text("stored"), "Stored/x.txt", zcStored);
        zip.Add(Text("äöü"), "Grüße/ä.txt");
        zip.Add(TBytes{}, "empty");
        zip.SetComment("the comment");
        zip.Close();
    }
    TZipFile zip;
    zip.Open(path, zmRead);
    EXPECT_EQ(zip.FileNames(), (std::vector<std::string>{"sessioninfo.json", "BM/{0}.png", "Stored/x.txt", "Grüße/ä.txt", "empty"}));
    EXPECT_EQ(zip.Comment(), "the comment");
    EXPECT_EQ(zip.Read("sessioninfo.json"), Text("{\"a\":1}"));
    EXPECT_EQ(zip.Read(1), big);
    // The entry was added as Stored/x.txt, so this read passes only if names are compared without
    // regard to case.
    EXPECT_EQ(zip.Read("stored/X.TXT"), Text("stored"));
    EXPECT_EQ(zip.Read("Grüße/ä.txt"), Text("äöü"));
    EXPECT_TRUE(zip.Read("empty").empty());
    EXPECT_EQ(zip.FileInfo(0).CompressionMethod, zcDeflate);
    EXPECT_EQ(zip.FileInfo(2).CompressionMethod, zcStored);
    // Bit 11 of the flags marks the name as UTF-8; other tools depend on it to show anything
    // beyond ASCII correctly.
    EXPECT_TRUE(zip.FileInfo(3).Flag & 0x0800) << "UTF-8 names are flagged";
    zip.Close();
    if (HaveUnzip()) {
        EXPECT_EQ(Shell("unzip -t '" + path + "'"), 0);
        // unzip shows the comment (-z) and extracts the UTF-8 name as written
        EXPECT_EQ(Shell("cd '" + dir + "' && unzip -o -q a.zip 'Gr*' && test -f 'Grüße/ä.txt'"), 0);
    }
}

// A stored block holds at most 65535 bytes and costs five more for its header, so the number of
// blocks can be read off the compressed size. 300000 bytes need five blocks and become 300025;
// 65536 bytes need two and become 65546.
TEST(Zip, DataThatDoesNotShrinkGoesAsStoredBlocksOfADeflateEntry) {
    TBytes text;
    // Lines are added until the limit is reached, so the text ends slightly above 100000 bytes.
    // The running step number keeps the lines from being identical.
    for (int i = 0; text.size() < 100000; ++i) {
        const std::string line = "{\"Step\":" + std::to_string(i) + ",\"Message\":\"Property changed on frmMain\"}\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    // 50000 bytes of text come before 70000 of noise. The middle of the 120000 bytes, at 60000,
    // therefore lies in the noise although the entry starts with text that would shrink well.
    TBytes textThenNoise = Noise(70000, 7);
    textThenNoise.insert(textThenNoise.begin(), text.begin(), text.begin() + 50000);
    struct Case {
        const char* Name;
        TBytes Data;
        int64_t StoredBlocks;  // 0: deflated
    };
    // The last case has 513 blocks of two parts each, 1026 parts in total, which is just over the
    // 1,024 that one write takes. It forces a second write.
    const Case cases[] = {
        {"noise 100 KB", Noise(100 * 1024, 1), 2},
        {"noise of one full block", Noise(65535, 2), 1},
        {"noise one past a block", Noise(65536, 3), 2},
        {"noise 300000", Noise(300000, 4), 5},
        {"text 100 KB", text, 0},
        {"text then noise", textThenNoise, 2},  // judged by its middle
        {"small noise", Noise(3000, 5), 0},  // too small for a trial: deflated like any record
        // More blocks than one vectored write takes (two parts a block, at most 1,024 parts a write).
        {"noise of 513 blocks", Noise(513 * 65535, 6), 513},
    };
    const std::string dir = MakeTempDir("kivo-zip");
    const std::string path = TPath::Combine(dir, "stored.zip");
    // Declared outside both loops because the archive written in the first loop is read back in
    // the second.
    TBytesStream memory;
    // Sends the same cases through both ways of opening an archive, by path and by stream, so
    // neither can differ unnoticed.
    auto open = [&](TZipFile& AZip, const std::string& AWhere, TZipMode AMode) {
        if (AWhere == "file")
            AZip.Open(path, AMode);
        else
            AZip.Open(&memory, AMode);
    };
    for (const std::string where : {"file", "memory"}) {
        TZipFile zip;
        open(zip, where, zmWrite);
        // The position in the table becomes the index in the archive; the reading loop relies on
        // that to pair each entry with its case.
        for (const Case& c : cases) zip.Add(c.Data, c.Name);
        zip.Close();
    }
    for (const std::string where : {"file", "memory"}) {
        TZipFile zip;
        open(zip, where, zmRead);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const TZipHeader h = zip.FileInfo(static_cast<int>(i));
            EXPECT_EQ(h.CompressionMethod, zcDeflate) << c.Name << " in " << where;
            if (c.StoredBlocks > 0) {
                EXPECT_EQ(h.CompressedSize, c.Data.size() + 5 * c.StoredBlocks) << c.Name << " in " << where << ": a five-byte header per block";
            } else if (c.Data == text) {
                EXPECT_LT(h.CompressedSize, c.Data.size() / 10) << c.Name << " in " << where;
            }
            EXPECT_EQ(zip.Read(static_cast<int>(i)), c.Data) << c.Name << " in " << where;
        }
        zip.Close();
    }
    if (HaveUnzip()) {
        EXPECT_EQ(Shell("unzip -t '" + path + "'"), 0);
    }
    if (Shell("command -v python3") == 0) {
        // Python serves as a second independent reader. testzip returns None when every CRC
        // matches, and type 8 is deflate, so entries made of stored blocks must still be labelled
        // as deflate. A failed assert gives a nonzero exit code.
        EXPECT_EQ(Shell("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                        "assert z.testzip() is None; assert all(i.compress_type == 8 for i in z.infolist())\" '" + path + "'"),
                  0);
    }
}

TEST(Zip, AppendKeepsEarlierEntriesAndStoresDuplicateNamesTwice) {
    const std::string path = WriteTemp(ArchiveBytes({{"one", Text("1")}}, "c1"), "b.zip");
    // Each round opens the file anew, so every addition builds on a directory that an earlier
    // Close wrote. With the first entry this gives 1 + 3 = 4 entries, the duplicates at indexes 1
    // to 3.
    for (int i = 0; i < 3; ++i) {
        TZipFile zip;
        zip.Open(path, zmReadWrite);
        zip.Add(Text("dup" + std::to_string(i)), "Dup");
        zip.Close();
        if (HaveUnzip()) {
            EXPECT_EQ(Shell("unzip -t '" + path + "'"), 0) << "after addition " << i;
        }
    }
    TZipFile zip;
    zip.Open(path, zmRead);
    EXPECT_EQ(zip.FileCount(), 4);
    EXPECT_EQ(zip.Comment(), "c1") << "appending keeps the comment";
    EXPECT_EQ(zip.IndexOf("dup"), 1) << "first entry of a name wins, case ignored";
    EXPECT_EQ(zip.Read("DUP"), Text("dup0"));
    // Lookup by name stops at index 1, so the later duplicates can be reached only by index.
    EXPECT_EQ(zip.Read(3), Text("dup2"));
    EXPECT_EQ(zip.Read("one"), Text("1"));
}

TEST(Zip, ReopeningSeesChangesMadeByOthers) {
    // The directory kept from the last opening must not hide a file that changed in between.
    const std::string path = WriteTemp(ArchiveBytes({{"a", Text("1")}}), "c.zip");
    // One object is used for the whole test on purpose: a directory kept from an earlier opening
    // could only mislead the object that kept it.
    TZipFile zip;
    zip.Open(path, zmReadWrite);
    zip.Add(Text("2"), "b");
    zip.Close();
    TFile::WriteAllBytes(path, ArchiveBytes({{"x", Text("9")}}));
    zip.Open(path, zmRead);
    EXPECT_EQ(zip.FileNames(), std::vector<std::string>{"x"});
    zip.Close();
    // Now the same for appending. Working from the old directory would write a and b back and lose
    // x, so the list below must be exactly x and y.
    zip.Open(path, zmReadWrite);
    zip.Add(Text("3"), "y");
    zip.Close();
    zip.Open(path, zmRead);
    EXPECT_EQ(zip.FileNames(), (std::vector<std::string>{"x", "y"}));
}

TEST(Zip, CommentIsCutAtTheFormatLimitAndCanBeRewrittenAlone) {
    const std::string path = WriteTemp(ArchiveBytes({{"a", Text("1")}}), "d.zip");
    TZipFile zip;
    zip.Open(path, zmReadWrite);
    // The end record stores the comment length in 16 bits, so 70000 characters are cut to 65535.
    // Nothing is added here, which means Close has to write the changed comment without a new
    // entry.
    zip.SetComment(std::string(70000, 'x'));
    zip.Close();
    zip.Open(path, zmReadWrite);
    EXPECT_EQ(zip.Comment(), std::string(65535, 'x'));
    zip.SetComment("short");  // shorter comment: the file must shrink with it
    zip.Close();
    zip.Open(path, zmRead);
    EXPECT_EQ(zip.Comment(), "short");
    EXPECT_EQ(zip.Read("a"), Text("1"));
    zip.Close();
    if (HaveUnzip()) {
        EXPECT_EQ(Shell("unzip -t '" + path + "'"), 0);
    }
}

TEST(Zip, ReadOnlyAndClosedArchivesRefuseWork) {
    const std::string path = WriteTemp(ArchiveBytes({{"a", Text("1")}}), "e.zip");
    TZipFile zip;
    // Has to run before the first Open, as it covers an object that never had an archive.
    EXPECT_THROW(zip.Read(0), EZipException);
    zip.Open(path, zmRead);
    EXPECT_THROW(zip.Add(Text("x"), "b"), EZipException);
    EXPECT_THROW(zip.Read("missing"), EZipException);
    EXPECT_THROW(zip.Read(5), EZipException);
    // A missing file is reported as an open error, not as a zip error, so callers can tell it from
    // a damaged archive.
    EXPECT_THROW(zip.Open(path + ".none", zmRead), EFOpenError);
}

// [SECTION] Hostile archives: each raises a clear exception and never crashes (run under ASan).

struct THostileCase {
    const char* Name;
    std::function<void(TBytes&)> Corrupt;
    const char* MessagePart;
    bool FailsOnOpen;
};

TEST(Zip, HostileArchivesRaiseClearExceptions) {
    const TBytes payload = Noise(3000, 7);
    // Damage goes mainly to the second entry, so the first one stays a valid neighbour and the
    // directory walk has to get past it before it meets the bad record.
    const TBytes base = ArchiveBytes({{"first", Text("hello hello hello")}, {"second", payload}});
    const size_t end = FindSig(base, 0x06054b50);
    // The end record holds the directory's start at offset 16. Searching from four bytes after
    // that start skips the first central record's own signature and lands on the second.
    const size_t cd = Get32(base, end + 16);
    const size_t cd2 = FindSig(base, 0x02014b50, cd + 4);  // second central record
    // In the end record the cases patch the disk number at 4, the entry counts at 8 and 10 and the
    // directory size at 12. In a central record they patch flags at 8, method at 10, CRC at 16,
    // compressed size at 20, real size at 24, name length at 28 and local offset at 42. The
    // payload has 3000 bytes, so a claim of 3001 is wrong by one, while 100 << 20 asks for about
    // 35000 bytes from each one present, far beyond what deflate can reach.
    const std::vector<THostileCase> cases = {
        {"empty file", [](TBytes& b) { b.clear(); }, "end of central directory not found", true},
        {"cut end record", [&](TBytes& b) { b.resize(end + 10); }, "end of central directory not found", true},
        {"directory offset past the file", [&](TBytes& b) { Put32(b, end + 16, 0x7FFFFFF0); }, "central directory lies outside", true},
        {"directory size past the file", [&](TBytes& b) { Put32(b, end + 12, 0x00FFFFFF); }, "central directory lies outside", true},
        {"more entries than records", [&](TBytes& b) { Put16(b, end + 8, 3); Put16(b, end + 10, 3); }, "record 2 is invalid", true},
        {"zip64 marker", [&](TBytes& b) { Put16(b, end + 8, 0xFFFF); Put16(b, end + 10, 0xFFFF); }, "Zip64", true},
        {"several disks", [&](TBytes& b) { Put16(b, end + 4, 1); }, "several disks", true},
        {"name length past the directory", [&](TBytes& b) { Put16(b, cd2 + 28, 0xFFFF); }, "record 1 is invalid", true},
        {"local offset past the entries", [&](TBytes& b) { Put32(b, cd2 + 42, 0x00FFFFFF); }, "lies outside the file", true},
        {"compressed size past the entries", [&](TBytes& b) { Put32(b, cd2 + 20, 0x00FFFFFF); }, "lies outside the file", true},
        {"declared size smaller than the data", [&](TBytes& b) { Put32(b, cd2 + 24, 100); }, "expands beyond its declared size", false},
        {"declared size larger than the data", [&](TBytes& b) { Put32(b, cd2 + 24, 3001); }, "size does not match", false},
        {"declared gigabytes", [&](TBytes& b) { Put32(b, cd2 + 24, 0xF0000000); }, "more than the limit", false},
        {"declared size beyond any deflate ratio", [&](TBytes& b) { Put32(b, cd2 + 24, 100 << 20); }, "impossible for its data", false},
        {"wrong CRC", [&](TBytes& b) { Put32(b, cd2 + 16, 0x12345678); }, "CRC mismatch", false},
        {"encrypted", [&](TBytes& b) { Put16(b, cd2 + 8, 0x0801); }, "encrypted", false},
        {"unknown method", [&](TBytes& b) { Put16(b, cd2 + 10, 99); }, "compression method 99", false},
        {"local header overwritten", [&](TBytes& b) { Put32(b, Get32(b, cd2 + 42), 0); }, "no local header", false},
        {"garbage data", [&](TBytes& b) { for (size_t i = Get32(b, cd2 + 42) + 40; i < cd; ++i) b[i] ^= 0x5A; }, "damaged", false},
    };
    for (const THostileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the intact bytes, so the damage never adds up. The offsets
        // captured by the lambdas were measured on this same base.
        TBytes bytes = base;
        c.Corrupt(bytes);
        TBytesStream stream(bytes);
        TZipFile zip;
        // Only EZipException is caught. Any other exception leaves the test and fails it, so an
        // error from the standard library or a failed allocation does not count as a clear
        // refusal.
        try {
            zip.Open(&stream, zmRead);
            ASSERT_FALSE(c.FailsOnOpen) << "opened";
            zip.Read("second");
            FAIL() << "read";
        } catch (const EZipException& e) {
            EXPECT_NE(e.Message.find(c.MessagePart), std::string::npos) << e.Message;
        }
    }
}

TEST(Zip, ZipBombStopsAtTheEntryLimit) {
    const TBytes zeros(24 << 20, 0);  // 24 MiB of zeros deflate to about 24 KB
    TBytes bytes = ArchiveBytes({{"bomb", zeros}});
    // Proves the premise: the archive really is tiny compared with the 25165824 bytes it expands
    // to.
    EXPECT_LT(bytes.size(), 200000u);
    TBytesStream stream(bytes);
    TZipFile zip;
    // The limit of 8 MiB is a third of the entry's honest size, so the declared size alone is
    // enough for the refusal.
    zip.SetMaxEntrySize(8 << 20);
    zip.Open(&stream, zmRead);
    try {
        zip.Read("bomb");
        FAIL();
    } catch (const EZipException& e) {
        EXPECT_NE(e.Message.find("more than the limit"), std::string::npos) << e.Message;
    }
    // The same entry claiming to be small: inflation stops at the claim instead of filling memory.
    const size_t cd = Get32(bytes, FindSig(bytes, 0x06054b50) + 16);
    // Offset 24 of the central record is the real size. A claim of 1000 passes the 8 MiB limit, so
    // only a check made while inflating can stop this one.
    Put32(bytes, cd + 24, 1000);
    TBytesStream lying(bytes);
    zip.Open(&lying, zmRead);
    EXPECT_THROW(zip.Read("bomb"), EZipException);
}

TEST(Zip, ExtractionRefusesNamesThatLeaveTheFolder) {
    // What counts is a whole path component equal to two dots, with both slash and backslash as
    // separators. Names that merely begin with dots, such as ..a/b, are accepted; absolute paths,
    // drive letters and the empty name are not.
    const struct {
        const char* Name;
        bool Safe;
    } names[] = {{"a/b.txt", true},   {"a/../b", false},  {"../x", false}, {"..", false},   {"/etc/x", false},
                 {"a\\..\\..\\x", false}, {"C:/x", false}, {"..a/b", true}, {"a/..b", true}, {"", false}};
    for (auto& n : names) EXPECT_EQ(TZipFile::IsSafeEntryName(n.Name), n.Safe) << n.Name;

    const std::string dir = MakeTempDir("kivo-zip-x");
    const std::string target = TPath::Combine(dir, "out");
    TBytesStream stream(ArchiveBytes({{"ok.txt", Text("fine")}, {"../escaped.txt", Text("evil")}}));
    TZipFile zip;
    zip.Open(&stream, zmRead);
    // The bad name is the second entry. Since ok.txt is missing afterwards, all names must have
    // been checked before the first file was written.
    EXPECT_THROW(zip.ExtractAll(target), EZipException);
    EXPECT_FALSE(TFile::Exists(TPath::Combine(target, "ok.txt"))) << "nothing is written for a hostile archive";
    EXPECT_FALSE(TFile::Exists(TPath::Combine(dir, "escaped.txt")));
    // Extracting one entry looks at that entry's name only, so a bad neighbour doesn't block it.
    zip.Extract(0, target);
    EXPECT_EQ(TFile::ReadAllText(TPath::Combine(target, "ok.txt")), "fine");
    // Reading by name stays possible: nothing is written anywhere.
    EXPECT_EQ(zip.Read("../escaped.txt"), Text("evil"));
}

// [SECTION] Recovery

// Cuts the file at every byte of one addition, both as a truncated file and as the real torn state
// (new bytes up to the cut, the old file's bytes after it), and checks that recovery keeps every
// entry added before, every time.
TEST(Zip, RecoveryKeepsEveryEarlierEntryWhereverAnAdditionIsCut) {
    const std::vector<std::pair<std::string, TBytes>> earlier = {
        {"sessioninfo.json", Text("{\"$type\":\"TNVSupSessionInfo\"}")},
        {"Step/{1}", Text(std::string(300, 's'))},
        {"BM/{2}.png", Noise(2500, 3)}};
    for (const auto& added : std::vector<std::pair<std::string, TBytes>>{{"BM/{9}.png", Noise(6000, 9)},
                                                                         {"Step/{9}", Text(std::string(400, 'x'))}}) {
        SCOPED_TRACE(added.first);
        TBytesStream stream;
        TZipFile zip;
        zip.Open(&stream, zmWrite);
        for (auto& [n, d] : earlier) zip.Add(d, n);
        zip.SetComment("manifest before");
        zip.Close();
        const TBytes before = stream.Bytes();
        // An addition overwrites the old directory, so the first new byte lands where that
        // directory began. Everything before this offset is the same in both versions and needs no
        // cuts.
        const size_t start = Get32(before, FindSig(before, 0x06054b50) + 16);  // the addition starts here
        zip.Open(&stream, zmReadWrite);
        zip.Add(added.second, added.first);
        zip.SetComment("manifest after");
        zip.Close();
        const TBytes after = stream.Bytes();

        int keptNew = 0, cuts = 0;
        for (size_t cut = start; cut < after.size(); ++cut) {
            for (bool torn : {false, true}) {
                TBytes bytes(after.begin(), after.begin() + static_cast<ptrdiff_t>(cut));
                // Once the cut is past the old file's end there are no old bytes left, and the
                // torn state equals the truncated one.
                if (torn && cut < before.size()) bytes.insert(bytes.end(), before.begin() + static_cast<ptrdiff_t>(cut), before.end());
                TBytesStream damaged(bytes);
                TZipFile reader;
                const TZipRecoveryReport report = reader.OpenRecovered(&damaged);
                ASSERT_GE(reader.FileCount(), 3) << "cut " << cut << (torn ? " torn" : " truncated");
                for (auto& [n, d] : earlier) ASSERT_EQ(reader.Read(n), d) << "cut " << cut;
                // A fourth entry is allowed but not required. If recovery offers it, its content
                // must match in full; half an entry must never show up.
                if (reader.FileCount() == 4) {
                    ++keptNew;
                    ASSERT_EQ(reader.Read(added.first), added.second) << "a kept addition is complete";
                }
                // The old end record takes 22 bytes and its comment 15. A cut more than 37 bytes
                // before the old end leaves both untouched, so the old comment must come back.
                if (torn && cut + 22 + 15 < before.size() && report.Damaged) {
                    EXPECT_EQ(reader.Comment(), "manifest before");
                }
                ++cuts;
            }
        }
        // Both variants are counted, so this asks for more than 200 cut positions and guards
        // against a loop that hardly ran.
        EXPECT_GT(cuts, 400);
        EXPECT_GT(keptNew, 0) << "a cut inside the new directory keeps the complete new entry";
    }
}

TEST(Zip, RepairRewritesATornFileIntoACompleteArchive) {
    TBytes bytes = ArchiveBytes({{"a", Text("alpha")}, {"b", Noise(5000, 4)}}, "kept comment");
    const size_t cd = Get32(bytes, FindSig(bytes, 0x06054b50) + 16);
    // A third entry written over the old directory, cut in its data: the old end record stays behind.
    TBytesStream s(bytes);
    TZipFile writer;
    writer.Open(&s, zmReadWrite);
    writer.Add(Noise(20000, 5), "c");
    // Taken before Close, so the stream holds the new entry's data but no new directory yet.
    TBytes torn = s.Bytes();
    // Keeps 50 bytes of the new entry and then the old file's remainder. The old end record
    // survives, but the directory it points to now begins with entry data, so both entries have to
    // be found without it.
    torn.resize(cd + 50);
    torn.insert(torn.end(), bytes.begin() + static_cast<ptrdiff_t>(cd + 50), bytes.end());
    const std::string path = WriteTemp(torn, "torn.zip");
    EXPECT_FALSE(TZipFile::IsValid(path));

    TZipFile reader;
    const TZipRecoveryReport seen = reader.OpenRecovered(path);
    EXPECT_TRUE(seen.Damaged);
    EXPECT_EQ(seen.KeptEntries, 2);
    reader.Close();
    // Compares the complete file, so even a harmless rewrite by the reader would be noticed.
    EXPECT_EQ(TFile::ReadAllBytes(path), torn) << "a read-only recovery writes nothing";

    const TZipRecoveryReport report = TZipFile::Repair(path);
    EXPECT_TRUE(report.Damaged);
    EXPECT_EQ(report.KeptEntries, 2);
    EXPECT_FALSE(report.Summary().empty());
    ASSERT_TRUE(TZipFile::IsValid(path));
    reader.Open(path, zmRead);
    EXPECT_EQ(reader.FileNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(reader.Comment(), "kept comment");
    EXPECT_EQ(reader.Read("a"), Text("alpha"));
    reader.Close();
    if (HaveUnzip()) {
        EXPECT_EQ(Shell("unzip -t '" + path + "'"), 0);
    }
    // The second repair runs on the result of the first, which shows that the rewritten file no
    // longer counts as damaged.
    EXPECT_FALSE(TZipFile::Repair(path).Damaged) << "an intact archive is left alone";
}

namespace {
// A memory stream whose next write fails once after a number of bytes, like a full disk.
class TFailingStream : public TBytesStream {
public:
    // Negative means no failure is planned. The count concerns the next Write alone and isn't
    // carried over: with 40 set, a write of 30 bytes stores all 30 and still throws.
    int64_t FailAfter = -1;
    int64_t Write(const void* ABuffer, int64_t ACount) override {
        if (FailAfter >= 0) {
            const int64_t n = std::min(ACount, FailAfter);
            // Disarmed before the throw, so the writes that Close makes afterwards go through and
            // can restore the directory.
            FailAfter = -1;
            if (n > 0) TBytesStream::Write(ABuffer, n);
            throw EWriteError("disk full");
        }
        return TBytesStream::Write(ABuffer, ACount);
    }
};
}  // namespace

TEST(Zip, AFailedAdditionLeavesTheEarlierArchiveComplete) {
    TFailingStream stream;
    TZipFile zip;
    zip.Open(&stream, zmWrite);
    zip.Add(Text("first"), "a");
    zip.Close();
    zip.Open(&stream, zmReadWrite);
    // Set only after the reopening, so the failure hits the addition and not the first archive.
    stream.FailAfter = 40;
    EXPECT_THROW(zip.Add(Noise(10000, 2), "b"), EWriteError);
    zip.Close();  // writes the directory back where the torn entry began
    zip.Open(&stream, zmRead);
    EXPECT_EQ(zip.FileNames(), std::vector<std::string>{"a"});
    EXPECT_EQ(zip.Read("a"), Text("first"));
}

// A real writer killed at random moments: every addition it reported complete survives recovery.
TEST(Zip, KilledWriterLosesAtMostTheAdditionInProgress) {
    const std::string dir = MakeTempDir("kivo-zip-kill");
    std::mt19937 rng(11);
    for (int round = 0; round < 12; ++round) {
        const std::string path = TPath::Combine(dir, "k" + std::to_string(round) + ".zip");
        // The pipe is the child's record of finished work. Bytes already written to it stay
        // readable after the child is killed, unlike anything in the child's memory.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // With the parent holding the only read end, a child whose parent has died fails on
            // its next write instead of looping for ever.
            close(fds[0]);
            TZipFile zip;
            zip.Open(path, zmWrite);
            // The empty archive is complete before -1 is sent, so the parent can't kill the child
            // before there is a file to recover.
            zip.Close();
            const int started = -1;  // the empty archive exists
            // _exit ends the child at once, without running the test framework's exit code a
            // second time in the forked copy.
            if (write(fds[1], &started, sizeof started) != sizeof started) _exit(1);
            for (int i = 0;; ++i) {
                zip.Open(path, zmReadWrite);
                zip.Add(Noise(20000 + (i % 7) * 3000, static_cast<unsigned>(i)), "e" + std::to_string(i));
                zip.SetComment("after " + std::to_string(i));
                zip.Close();
                // The index is sent only after Close has returned. Sending it earlier would
                // promise an entry that might not be in the file yet.
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
            }
        }
        // The parent has to give up its own write end, or the reading loop below would wait for
        // ever instead of seeing the end of the pipe.
        close(fds[1]);
        int started = 0;
        ASSERT_EQ(read(fds[0], &started, sizeof started), static_cast<ssize_t>(sizeof started)) << "on a busy machine the child may start late";
        // Waits between 20 and just under 80 milliseconds, so the kill falls at a different point
        // of the work in each round.
        usleep(20000 + rng() % 60000);
        kill(pid, SIGKILL);
        // After this the child is gone: the file no longer changes and the last write end of the
        // pipe is closed.
        waitpid(pid, nullptr, 0);
        int last = -1, i;
        while (read(fds[0], &i, sizeof i) == sizeof i) last = i;
        close(fds[0]);
        TZipFile zip;
        zip.OpenRecovered(path);
        // Indexes start at 0, so a last report of 4 promises five entries. There may be one more,
        // when the kill came between Close and the report.
        ASSERT_GE(zip.FileCount(), last + 1) << "round " << round;
        for (int k = 0; k < zip.FileCount(); ++k) {
            ASSERT_EQ(zip.FileName(k), "e" + std::to_string(k));
            // Rebuilds the data from the index alone, as the child did: entry 8 has 20000 + 1 *
            // 3000 bytes and seed 8.
            ASSERT_EQ(zip.Read(k), Noise(20000 + (k % 7) * 3000, static_cast<unsigned>(k)));
        }
    }
}
