// The grid's export formats and the writer that puts one export on disk.
//
// [SECTION] Text helpers
// [SECTION] CSV
// [SECTION] XML
// [SECTION] HTML
// [SECTION] The writer
// [SECTION] Running an export at once
#include "fnc/TMSFNCGridExport.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "rtl/SysUtils.h"

// [SECTION] Text helpers

namespace {

// Stands in for malformed UTF-8 and for characters XML cannot carry, so bad input changes the text
// but does not stop an export.
constexpr char32_t Replacement = 0xFFFD;
// Bytes collected before they go to the file.
constexpr size_t FlushSize = 256 * 1024;

// Reads one code point of UTF-8 at AText[AAt], moving AAt past it; malformed input gives U+FFFD
// and moves one byte.
char32_t NextCodePoint(std::string_view AText, size_t& AAt) {
    const auto b0 = static_cast<unsigned char>(AText[AAt]);
    if (b0 < 0x80) {
        ++AAt;
        return b0;
    }
    // Lead bytes C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes;
    // both give length 0 and are rejected.
    const int len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    // Leads above F4 would pass U+10FFFF. The size test also rejects a sequence cut off at the end
    // of the text, so the loop below cannot read past it.
    if (len == 0 || b0 > 0xF4 || AAt + len > AText.size()) {
        ++AAt;
        return Replacement;
    }
    // The mask keeps the payload bits of the lead byte: 1F, 0F or 07 for two, three or four bytes.
    // For E2 82 AC the value grows from 2 to 82 to 20AC, the euro sign.
    char32_t cp = b0 & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(AText[AAt + i]);
        if ((b & 0xC0) != 0x80) {
            ++AAt;
            return Replacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest value that needs this length. E0 80 AF decodes to 2F, which is below 800, so
    // this overlong slash is refused; surrogates and values above 10FFFF are refused as well.
    const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++AAt;
        return Replacement;
    }
    AAt += len;
    return cp;
}

// Expects a valid code point, as NextCodePoint returns, and does not check again. U+00E9 takes the
// second branch and becomes C3 A9.
void AppendUtf8(std::string& AOut, char32_t ACp) {
    if (ACp < 0x80) {
        AOut += static_cast<char>(ACp);
    } else if (ACp < 0x800) {
        AOut += static_cast<char>(0xC0 | (ACp >> 6));
        AOut += static_cast<char>(0x80 | (ACp & 0x3F));
    } else if (ACp < 0x10000) {
        AOut += static_cast<char>(0xE0 | (ACp >> 12));
        AOut += static_cast<char>(0x80 | ((ACp >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (ACp & 0x3F));
    } else {
        AOut += static_cast<char>(0xF0 | (ACp >> 18));
        AOut += static_cast<char>(0x80 | ((ACp >> 12) & 0x3F));
        AOut += static_cast<char>(0x80 | ((ACp >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (ACp & 0x3F));
    }
}

// The reference is decimal, so U+20AC becomes &#8364; and the output stays plain ASCII whatever
// the file's encoding.
void AppendCharRef(std::string& AOut, char32_t ACp) {
    AOut += "&#";
    AOut += std::to_string(static_cast<uint32_t>(ACp));
    AOut += ';';
}

// Characters XML 1.0 cannot carry, not even as a reference.
bool XmlForbidden(char32_t ACp) {
    return (ACp < 0x20 && ACp != '\t' && ACp != '\n' && ACp != '\r') || ACp == 0xFFFE || ACp == 0xFFFF;
}

// Markup text of one value: the four entities, CR as a reference (a parser would turn CR LF into
// LF), forbidden characters as U+FFFD; ALatin1 writes characters above U+00FF as references.
void AppendMarkupText(std::string& AOut, std::string_view AText, bool ALatin1) {
    for (size_t i = 0; i < AText.size();) {
        const char ch = AText[i];
        switch (ch) {
            case '&': AOut += "&amp;"; ++i; continue;
            case '<': AOut += "&lt;"; ++i; continue;
            case '>': AOut += "&gt;"; ++i; continue;
            case '"': AOut += "&quot;"; ++i; continue;
            case '\r': AOut += "&#13;"; ++i; continue;
            default: break;
        }
        // Plain ASCII is copied without decoding. Other control characters fall through to the
        // decoder and are replaced there as forbidden.
        if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t' || ch == '\n') {
            if (static_cast<unsigned char>(ch) < 0x80) {
                AOut += ch;
                ++i;
                continue;
            }
        }
        // NextCodePoint moves i itself, by one byte on malformed input, so the loop advances in
        // every case.
        char32_t cp = NextCodePoint(AText, i);
        if (XmlForbidden(cp)) cp = Replacement;
        // Latin-1 bytes equal the first 256 code points, so U+00E9 is written as the single byte
        // E9. A replaced character lies above that range and comes out as &#65533; in Latin-1
        // output.
        if (!ALatin1) AppendUtf8(AOut, cp);
        else if (cp <= 0xFF) AOut += static_cast<char>(cp);
        else AppendCharRef(AOut, cp);
    }
}

}  // namespace

// [SECTION] CSV

namespace {

void AppendCSVCell(std::string& AOut, std::string_view ACell, char ADelimiter, bool AAlwaysQuotes, bool AQuoteEmpty) {
    if (ACell.empty()) {
        // AAlwaysQuotes covers empty cells too, even when AQuoteEmpty is off.
        if (AQuoteEmpty || AAlwaysQuotes) AOut += "\"\"";
        return;
    }
    bool quoteOrDelimiter = false, lineBreak = false;
    // The cell is scanned once before anything is written, because how its line breaks are treated
    // depends on whether a quote or delimiter occurs anywhere in it, even after the break.
    for (const char ch : ACell) {
        if (ch == '"' || ch == ADelimiter) quoteOrDelimiter = true;
        else if (ch == '\r' || ch == '\n') lineBreak = true;
    }
    if (!quoteOrDelimiter && !lineBreak && !AAlwaysQuotes) {
        AOut += ACell;
        return;
    }
    // A cell quoted for its quotes or delimiters keeps its line breaks (CR LF as LF); one quoted
    // only for its line breaks gets a vertical tab for each.
    const bool tabs = !quoteOrDelimiter && !AAlwaysQuotes;
    AOut += '"';
    for (size_t i = 0; i < ACell.size(); ++i) {
        const char ch = ACell[i];
        // A quote inside a quoted cell is doubled, so say "hi" becomes "say ""hi""" in the file.
        if (ch == '"') {
            AOut += "\"\"";
        } else if (ch == '\r' && i + 1 < ACell.size() && ACell[i + 1] == '\n') {
            AOut += tabs ? '\v' : '\n';
            // Skips the LF of the pair, so CR LF counts as one break and not two.
            ++i;
        } else if (tabs && (ch == '\r' || ch == '\n')) {
            AOut += '\v';
        } else {
            AOut += ch;
        }
    }
    AOut += '"';
}

}  // namespace

// Formats one cell by the same rules as the file writer, including the comma used when the
// delimiter is the zero character.
std::string CSVCellText(std::string_view ACell, const TTMSFNCGridExportSettings& ASettings) {
    std::string out;
    AppendCSVCell(out, ACell, ASettings.Delimiter ? ASettings.Delimiter : ',', ASettings.AlwaysQuotes,
                  ASettings.QuoteEmptyCells);
    return out;
}

// The contract between the writer and a format: Begin once, Row per record, End once, each
// appending to a buffer the writer owns and empties. Transcode sees that buffer just before each
// write. Flushes fall after complete rows or after End, so a multi-byte character is never split
// between two calls.
struct TTMSFNCGridExportWriter::TFormatWriter {
    virtual ~TFormatWriter() = default;
    virtual void Begin(std::string& AOut, const TTMSFNCGridExportSource& ASource) = 0;
    virtual void Row(std::string& AOut, const std::vector<std::string>& ACells) = 0;
    virtual void End(std::string& AOut) = 0;
    // The bytes for the file of text collected in the format's own encoding (HTML: UTF-16).
    virtual void Transcode(std::string&) {}
};

namespace {

class TCSVWriter : public TTMSFNCGridExportWriter::TFormatWriter {
public:
    explicit TCSVWriter(const TTMSFNCGridExportSettings& ASettings)
        : FDelimiter(ASettings.Delimiter ? ASettings.Delimiter : ','), FAlways(ASettings.AlwaysQuotes),
          FQuoteEmpty(ASettings.QuoteEmptyCells) {}
    // The UTF-8 byte-order mark, by which spreadsheet programs can tell the encoding of a CSV
    // file. No header line with column names is written.
    void Begin(std::string& AOut, const TTMSFNCGridExportSource&) override { AOut += "\xEF\xBB\xBF"; }
    void Row(std::string& AOut, const std::vector<std::string>& ACells) override {
        for (size_t c = 0; c < ACells.size(); ++c) {
            if (c > 0) AOut += FDelimiter;
            AppendCSVCell(AOut, ACells[c], FDelimiter, FAlways, FQuoteEmpty);
        }
        AOut += "\r\n";
    }
    void End(std::string&) override {}

private:
    char FDelimiter;
    bool FAlways;
    bool FQuoteEmpty;
};

}  // namespace

// [SECTION] XML

std::string XMLElementName(std::string_view AName, int ACol) {
    // The number is the zero-based column index, so an unnamed third column becomes FIELD2.
    if (AName.empty()) return "FIELD" + std::to_string(ACol);
    // Letters of ASCII and Latin-1 and the underscore may start a name; digits, '-' and '.' may
    // follow. Anything else becomes '_', so that the name is one in every encoding we write.
    const auto startChar = [](char32_t c) {
        // The gaps at D7 and F7 leave out the multiplication and division signs, which XML does
        // not allow in names.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
               (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
    };
    const auto nameChar = [&](char32_t c) {
        return startChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
    };
    std::string out;
    for (size_t i = 0; i < AName.size();) {
        const char32_t cp = NextCodePoint(AName, i);
        // A first character that cannot start a name gets an underscore in front; it is kept after
        // it if it may follow and dropped otherwise. So 2nd becomes _2nd, #x becomes _x, and Unit
        // Price becomes Unit_Price by the rule below.
        if (out.empty() && !startChar(cp)) {
            out += '_';
            if (!nameChar(cp)) continue;
        }
        if (nameChar(cp)) AppendUtf8(out, cp);
        else out += '_';
    }
    return out;
}

namespace {

class TXMLWriter : public TTMSFNCGridExportWriter::TFormatWriter {
public:
    // An unknown label throws here, while the writer is being constructed, so no file has been
    // created yet. The label goes into the XML declaration as the caller spelled it.
    explicit TXMLWriter(const TTMSFNCGridExportSettings& ASettings) : FLabel(ASettings.XMLEncoding) {
        if (SameText(FLabel, "UTF-8")) FLatin1 = false;
        else if (SameText(FLabel, "ISO-8859-1") || SameText(FLabel, "latin1")) FLatin1 = true;
        else throw EConvertError("Unsupported XML encoding \"" + FLabel + "\"; use \"ISO-8859-1\" or \"UTF-8\"");
    }
    void Begin(std::string& AOut, const TTMSFNCGridExportSource& ASource) override {
        AOut += "<?xml version=\"1.0\" encoding=\"" + FLabel + "\" ?>\r\n<exp>\r\n";
        for (int c = 0; c < ASource.ColumnCount(); ++c) {
            std::string name;
            // The names hold only ASCII and Latin-1 characters, so this pass merely converts their
            // encoding. A character reference, which would be illegal inside a tag, cannot arise.
            AppendMarkupText(name, XMLElementName(ASource.ColumnName(c), c), FLatin1);
            // The tags are built once here and reused for each record; Row therefore depends on
            // Begin having run.
            FOpen.push_back("<" + name + ">");
            FClose.push_back("</" + name + ">\r\n");
        }
    }
    void Row(std::string& AOut, const std::vector<std::string>& ACells) override {
        AOut += "<rec>\r\n";
        for (size_t c = 0; c < ACells.size() && c < FOpen.size(); ++c) {
            // Empty cells are left out of the record, so a reader must treat a missing element as
            // empty text.
            if (ACells[c].empty()) continue;
            AOut += FOpen[c];
            AppendMarkupText(AOut, ACells[c], FLatin1);
            AOut += FClose[c];
        }
        AOut += "</rec>\r\n";
    }
    void End(std::string& AOut) override { AOut += "</exp>\r\n"; }

private:
    std::string FLabel;
    bool FLatin1 = true;
    std::vector<std::string> FOpen, FClose;
};

}  // namespace

// [SECTION] HTML

namespace {

// Collects the page as UTF-8 like the other formats and converts it to UTF-16 only in Transcode,
// so the markup helpers work the same for all of them.
class THTMLWriter : public TTMSFNCGridExportWriter::TFormatWriter {
public:
    void Begin(std::string& AOut, const TTMSFNCGridExportSource&) override {
        AOut += "\xEF\xBB\xBF";  // becomes the UTF-16 byte-order mark
        AOut +=
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-16\" />\r\n"
            "<title>Grid export</title>\r\n"
            "<style type=\"text/css\">td { white-space: pre-wrap; vertical-align: top; }</style>\r\n"
            "</head>\r\n<body>\r\n"
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">\r\n";
    }
    void Row(std::string& AOut, const std::vector<std::string>& ACells) override {
        AOut += "<tr>";
        for (const std::string& cell : ACells) {
            AOut += "<td>";
            // A no-break space gives the empty cell content, because some browsers draw no border
            // around a cell without any.
            if (cell.empty()) AOut += "&#160;";
            else AppendMarkupText(AOut, cell, false);
            AOut += "</td>";
        }
        AOut += "</tr>\r\n";
    }
    void End(std::string& AOut) override { AOut += "</table>\r\n</body>\r\n</html>\r\n"; }
    void Transcode(std::string& ABytes) override {
        FUtf16.clear();
        // Two output bytes per input byte is the most that can be needed: ASCII doubles, while
        // longer sequences grow less or shrink.
        FUtf16.reserve(ABytes.size() * 2);
        const auto put = [this](char16_t u) {
            // Low byte first, so the mark U+FEFF written by Begin becomes FF FE and announces
            // little-endian text.
            FUtf16 += static_cast<char>(u & 0xFF);
            FUtf16 += static_cast<char>(u >> 8);
        };
        for (size_t i = 0; i < ABytes.size();) {
            const char32_t cp = NextCodePoint(ABytes, i);
            if (cp < 0x10000) {
                put(static_cast<char16_t>(cp));
            } else {
                // Code points above FFFF become a surrogate pair. For U+1F600 the offset is F600;
                // its upper bits 3D give D83D and its lower ten bits 200 give DE00.
                put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            }
        }
        // Swapping hands over the result without a copy and keeps the old buffer's memory for the
        // next flush.
        ABytes.swap(FUtf16);
    }

private:
    std::string FUtf16;
};

std::unique_ptr<TTMSFNCGridExportWriter::TFormatWriter> MakeFormat(TTMSFNCGridExportFormat AFormat,
                                                                   const TTMSFNCGridExportSettings& ASettings) {
    switch (AFormat) {
        case gefCSV: return std::make_unique<TCSVWriter>(ASettings);
        case gefXML: return std::make_unique<TXMLWriter>(ASettings);
        case gefHTML: return std::make_unique<THTMLWriter>();
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
    // warn when a new format is not handled.
    throw EArgumentException("Unknown export format");
}

}  // namespace

// [SECTION] The writer

namespace {

// A name beside the target that no other export picks: hidden, with the process and a counter.
std::string TempNameFor(const std::string& AFileName) {
    // Atomic, so exports started on different threads of one process get different numbers; the
    // process id separates processes.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path target(AFileName);
    // For /data/out.csv, process 4711 and the first export this gives /data/.out.csv.4711-1.tmp.
    // It must lie in the target's directory, because rename cannot move a file to another file
    // system.
    const std::string name = "." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
                             std::to_string(++counter) + ".tmp";
    return (target.parent_path() / name).string();
}

std::string ErrorText() { return std::strerror(errno); }

}  // namespace

// Only checks its arguments and picks the format. The disk is first touched by the first Step, so
// a writer that never runs leaves nothing behind.
TTMSFNCGridExportWriter::TTMSFNCGridExportWriter(TTMSFNCGridExportFormat AFormat,
                                                 const TTMSFNCGridExportSettings& ASettings,
                                                 std::unique_ptr<TTMSFNCGridExportSource> ASource,
                                                 const std::string& AFileName)
    : FFormat(MakeFormat(AFormat, ASettings)), FSource(std::move(ASource)), FFileName(AFileName) {
    if (!FSource) throw EArgumentException("No rows to export");
    if (FFileName.empty()) throw EFCreateError("Cannot create a file without a name");
}

// After a successful Finish the handle and the temporary name are both cleared, so this removes
// only an unfinished export.
TTMSFNCGridExportWriter::~TTMSFNCGridExportWriter() { Abandon(); }

void TTMSFNCGridExportWriter::Open() {
    FTempName = TempNameFor(FFileName);
    // The x flag makes the call fail if the file exists, rather than overwrite it.
    FFile = std::fopen(FTempName.c_str(), "wbx");
    if (!FFile) {
        const std::string why = ErrorText();
        // Cleared so that the Abandon that follows the exception does not delete a file this
        // writer did not create. The error text is taken first, since later calls may change
        // errno.
        FTempName.clear();
        throw EFCreateError("Cannot create file \"" + FFileName + "\". " + why);
    }
    FTotal = FSource->RowCountHint();
    // Must match the column count before the first NextRow, which fills the cells by index.
    FCells.resize(static_cast<size_t>(FSource->ColumnCount()));
    FFormat->Begin(FBuffer, *FSource);
}

// Runs a part of the export and returns true once it is over, false while there is more to do. A
// caller can repeat it from the message loop with short deadlines; all progress lives in the
// members between calls.
bool TTMSFNCGridExportWriter::Step(std::chrono::steady_clock::time_point ADeadline, int64_t AMaxRows) {
    if (FDone) return true;
    try {
        // Comes before anything else because the source may have changed between two steps. Within
        // a step NextRow relies on this check.
        FSource->Validate();
        if (!FStarted) {
            FStarted = true;
            Open();
        }
        for (int64_t n = 0; n < AMaxRows; ++n) {
            // The clock is read only at every 64th pass, at n = 63, 127 and so on, to keep its
            // cost off each row. A step whose deadline has already passed still writes up to 63
            // rows, so an export keeps advancing. The test comes before NextRow, so no fetched row
            // is lost.
            if ((n & 63) == 63 && std::chrono::steady_clock::now() >= ADeadline) return false;
            if (!FSource->NextRow(FCells)) {
                Finish();
                return true;
            }
            FFormat->Row(FBuffer, FCells);
            ++FRows;
            if (FBuffer.size() >= FlushSize) Flush();
        }
        return false;
    } catch (...) {
        // Any failure, in the source, the format or the disk, removes the temporary file before
        // the error goes on. A file already at the target name stays as it was.
        Abandon();
        throw;
    }
}

void TTMSFNCGridExportWriter::Flush() {
    if (FBuffer.empty()) return;
    // Converts the buffer in place, so the size compared below is that of the converted bytes.
    FFormat->Transcode(FBuffer);
    if (std::fwrite(FBuffer.data(), 1, FBuffer.size(), FFile) != FBuffer.size())
        throw EWriteError("Cannot write file \"" + FFileName + "\". " + ErrorText());
    FBuffer.clear();
}

void TTMSFNCGridExportWriter::Finish() {
    FFormat->End(FBuffer);
    Flush();
    std::FILE* f = FFile;
    // Given up before closing, because fclose ends the stream even when it fails, and Abandon must
    // not close it a second time.
    FFile = nullptr;
    // Closing writes out what the C library still buffers, so a full disk may show only here. It
    // has to succeed before the rename puts the file in place.
    if (std::fclose(f) != 0) throw EWriteError("Cannot write file \"" + FFileName + "\". " + ErrorText());
    // On POSIX the rename replaces an existing target in one step, so readers see the old file or
    // the complete new one. The temporary name is cleared only afterwards, which lets Abandon
    // clean up if the rename fails.
    if (std::rename(FTempName.c_str(), FFileName.c_str()) != 0)
        throw EInOutError("Cannot save file \"" + FFileName + "\". " + ErrorText());
    FTempName.clear();
    // The hint was an estimate and may have been negative; now the total is exact, and progress
    // ends with both numbers equal.
    FTotal = FRows;
    FDone = true;
}

// Can be called at any time and repeatedly: each part is released only if still held. Setting
// FDone keeps a later Step from starting the export again.
void TTMSFNCGridExportWriter::Abandon() {
    if (FFile) {
        std::fclose(FFile);
        FFile = nullptr;
    }
    if (!FTempName.empty()) {
        std::remove(FTempName.c_str());
        FTempName.clear();
    }
    FBuffer.clear();
    FDone = true;
}

// [SECTION] Running an export at once

bool RunGridExport(TTMSFNCGridExportFormat AFormat, const TTMSFNCGridExportSettings& ASettings,
                   std::unique_ptr<TTMSFNCGridExportSource> ASource, const std::string& AFileName,
                   const TTMSFNCGridExportProgress& AProgress) {
    TTMSFNCGridExportWriter writer(AFormat, ASettings, std::move(ASource), AFileName);
    const auto never = std::chrono::steady_clock::time_point::max();
    if (!AProgress) return writer.Step(never);
    for (;;) {
        // The deadline never passes, so each step ends after 1024 rows or at the end of the data,
        // and progress is reported once per step.
        const bool done = writer.Step(never, 1024);
        // A refusal that arrives with the last report is ignored, since the file is already in
        // place; an earlier one cancels and removes the temporary file.
        if (!AProgress(writer.RowsDone(), writer.RowsTotal()) && !done) {
            writer.Abandon();
            return false;
        }
        if (done) return true;
    }
}
