/*
 * Checks that memory, bytes, string and file streams read, write, seek, resize and copy alike,
 * then covers what is particular to the concrete classes. The contract tests take a factory from
 * GetParam, let it build a stream and then work through the TStream interface. The plain tests
 * construct their streams directly and look at growth, file round trips, open modes, error texts
 * and class information. Reads, writes and seeks move one shared position, so the order of calls
 * within a test matters.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>

#include "TestSupport.h"
#include "rtl/Streams.h"

namespace {

// Binary mode keeps line breaks and zero bytes as they are on disk. The empty braces make the
// end-of-stream iterator, so the whole file is read; a file that can't be opened gives an empty
// string.
std::string ReadFileBytes(const std::string& APath) {
    std::ifstream f(APath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Every concrete stream must behave the same through the TStream interface.
struct StreamMaker {
    const char* Name;
    std::function<std::unique_ptr<TStream>(const std::string& ADir)> Make;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// its messages.
void PrintTo(const StreamMaker& M, std::ostream* AOut) { *AOut << M.Name; }

class StreamContract : public ::testing::TestWithParam<StreamMaker> {
protected:
    // GoogleTest builds a new fixture for each test, so MakeTempDir runs again for every test and
    // stream kind.
    std::string Dir = MakeTempDir("kivo-streams");
};

}  // namespace

TEST_P(StreamContract, WriteSeekReadAndSize) {
    auto s = GetParam().Make(Dir);
    s->WriteBuffer("hello world", 11);
    EXPECT_EQ(s->Position(), 11);
    EXPECT_EQ(s->Size(), 11);
    s->SetPosition(6);
    char buf[8] = {};
    // From position 6 of 11, five bytes remain, so asking for 100 stays within the 8-byte buffer.
    // Read reports a shortfall through its result, while ReadBuffer below throws.
    EXPECT_EQ(s->Read(buf, 100), 5) << "Read returns what is there, not what was asked";
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(s->Read(buf, 1), 0);
    EXPECT_THROW(s->ReadBuffer(buf, 1), EReadError);
    // Offsets from the end are negative to move back: 11 - 5 = 6. The next seek gives 6 - 2 = 4,
    // the index of the "o" in "hello" that is then overwritten.
    EXPECT_EQ(s->Seek(-5, soEnd), 6);
    EXPECT_EQ(s->Seek(-2, soCurrent), 4);
    s->WriteBuffer("O", 1);  // overwrite in place
    s->SetPosition(0);
    char all[11];
    s->ReadBuffer(all, 11);
    EXPECT_EQ(std::string(all, 11), "hellO world");
    s->SetSize(5);
    EXPECT_EQ(s->Size(), 5);
    EXPECT_THROW(s->Seek(-1, soBeginning), EStreamError);
}

TEST_P(StreamContract, CopyFromWholeAndPart) {
    auto s = GetParam().Make(Dir);
    TStringStream src("0123456789");
    src.SetPosition(7);
    EXPECT_EQ(s->CopyFrom(&src, 0), 10) << "count 0 copies the whole source from its start";
    src.SetPosition(2);
    // A non-zero count copies from the source's current position instead, so "234" lands after the
    // ten digits and the target holds 13 bytes.
    EXPECT_EQ(s->CopyFrom(&src, 3), 3);
    s->SetPosition(0);
    TBytes got = s->ReadRemaining();
    EXPECT_EQ(std::string(got.begin(), got.end()), "0123456789234");
    // Two bytes, "89", are left from here, fewer than the five requested.
    src.SetPosition(8);
    EXPECT_THROW(s->CopyFrom(&src, 5), EReadError) << "a short source is an error, not a silent truncation";
}

// The last lambda supplies the suffix of each test name, so the names must be unique and hold only
// characters that GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(
    Streams, StreamContract,
    ::testing::Values(StreamMaker{"Memory", [](const std::string&) { return std::make_unique<TMemoryStream>(); }},
                      StreamMaker{"Bytes", [](const std::string&) { return std::make_unique<TBytesStream>(); }},
                      StreamMaker{"String", [](const std::string&) { return std::make_unique<TStringStream>(); }},
                      StreamMaker{"File",
                                  [](const std::string& ADir) {
                                      return std::make_unique<TFileStream>(ADir + "/contract.bin", fmCreate);
                                  }}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(Streams, MemoryStreamGrowsWithZerosWhenWrittenPastTheEnd) {
    TMemoryStream m;
    // Moving past the end is allowed and the write fills the gap: bytes 0 to 3 become zero and "x"
    // goes to index 4, so the size is 5.
    m.SetPosition(4);
    m.WriteBuffer("x", 1);
    ASSERT_EQ(m.Size(), 5);
    const auto* p = static_cast<const uint8_t*>(m.Memory());
    EXPECT_EQ(std::string(p, p + 5), std::string("\0\0\0\0x", 5));
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);
}

TEST(Streams, MemoryStreamFileRoundTripKeepsBinaryBytes) {
    const std::string dir = MakeTempDir("kivo-streams");
    // The length is passed explicitly because the constructor would otherwise stop at the embedded
    // zero byte. The CR LF pair and 0xFF would reveal any text conversion.
    const std::string bytes("a\0b\r\nc\xff", 7);
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), 7);
    m.SetPosition(3);  // saving writes the whole content, whatever the position
    m.SaveToFile(dir + "/m.bin");
    EXPECT_EQ(ReadFileBytes(dir + "/m.bin"), bytes);

    TMemoryStream back;
    // The old content is longer than the file, 11 bytes against 7, so a load that failed to shrink
    // the stream would show in Size.
    back.WriteBuffer("old content", 11);
    back.LoadFromFile(dir + "/m.bin");
    EXPECT_EQ(back.Size(), 7);
    EXPECT_EQ(back.Position(), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(back.Memory()), 7), bytes);

    TMemoryStream copy;
    copy.LoadFromStream(&back);
    TStringStream out;
    copy.SaveToStream(&out);
    EXPECT_EQ(out.DataString(), bytes);
}

TEST(Streams, StringAndBytesStreams) {
    // Sizes and counts are in bytes: the accented letter takes two in UTF-8, so four characters
    // make five bytes. Asking for 99 later yields the two that remain.
    TStringStream s("caf\xC3\xA9");
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(s.ReadString(3), "caf");
    EXPECT_EQ(s.ReadString(99), "\xC3\xA9");
    s.WriteString("!");
    EXPECT_EQ(s.DataString(), "caf\xC3\xA9!");

    TBytesStream b(TBytes{1, 2, 3});
    // The write must start at the end to append; anywhere earlier it would overwrite existing
    // bytes.
    b.Seek(0, soEnd);
    b.WriteBuffer(TBytes{4});
    EXPECT_EQ(b.Bytes(), (TBytes{1, 2, 3, 4}));
}

TEST(Streams, FileStreamModes) {
    const std::string dir = MakeTempDir("kivo-streams");
    const std::string path = dir + "/f.txt";
    {
        // Each block destroys its stream before the next opens the same path, so the modes are
        // tried one after another on one file and the content carries over.
        TFileStream f(path, fmCreate | fmShareExclusive);
        f.WriteBuffer("first", 5);
    }
    {
        TFileStream f(path, fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(f.Size(), 5);
        EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError) << "a read-only stream refuses writes";
    }
    {
        TFileStream f(path, fmOpenReadWrite);
        f.Seek(0, soEnd);
        f.WriteBuffer("+more", 5);
        f.SetPosition(0);
        char buf[10];
        f.ReadBuffer(buf, 10);
        EXPECT_EQ(std::string(buf, 10), "first+more");
    }
    {
        TFileStream f(path, fmOpenWrite);  // opening for writing does not truncate
        f.WriteBuffer("F", 1);
    }
    EXPECT_EQ(ReadFileBytes(path), "First+more");
    {
        TFileStream f(path, fmCreate);  // creating does
        EXPECT_EQ(f.Size(), 0);
        EXPECT_EQ(f.FileName(), path);
    }
}

TEST(Streams, FileStreamErrorsNameTheFileAndTheReason) {
    const std::string dir = MakeTempDir("kivo-streams");
    struct Case {
        std::string Path;
        uint16_t Mode;
        std::string Expected;
        bool Create;
    };
    // The expected texts use strerror, so they follow the platform's own wording. The second case
    // opens a directory, which exists but can't be read as a file.
    const Case cases[] = {
        {dir + "/missing.txt", fmOpenRead, "Cannot open file \"" + dir + "/missing.txt\". " + std::strerror(ENOENT), false},
        {dir, fmOpenRead, "Cannot open file \"" + dir + "\". " + std::strerror(EISDIR), false},
        {dir + "/no/such/dir/x.txt", fmCreate,
         "Cannot create file \"" + dir + "/no/such/dir/x.txt\". " + std::strerror(ENOENT), true},
    };
    for (const auto& c : cases) {
        try {
            TFileStream f(c.Path, c.Mode);
            ADD_FAILURE() << "no exception for " << c.Path;
        } catch (const EFCreateError& e) {
            // The handler that runs shows which exception type was thrown, and Create says which
            // one the case requires.
            EXPECT_TRUE(c.Create) << e.Message;
            EXPECT_EQ(e.Message, c.Expected);
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.Create) << e.Message;
            EXPECT_EQ(e.Message, c.Expected);
        }
    }
    TMemoryStream m;
    EXPECT_THROW(m.LoadFromFile(dir + "/missing.txt"), EFOpenError);
}

TEST(Streams, ClassesAreDescribed) {
    TStringStream s;
    EXPECT_EQ(s.ClassName(), "TStringStream");
    EXPECT_TRUE(s.InheritsFrom(TMemoryStream::ClassInfo()));
    EXPECT_TRUE(s.InheritsFrom(TStream::ClassInfo()));
}
