// The grid's exports: CSV, XML and HTML files of its data cells (the fixed row and column are not
// written). The writers read rows from an export source, which walks whatever holds the cells (a
// data set through the database adapter, or the grid's own cells), never the widget, so an export
// covers records that were never fetched for display.
//
// Every export writes a temporary file beside the target and renames it over the target when the
// last row is written; on an error or a cancel the temporary file is removed, so the target name
// never holds a half-written file.
//
// Formats:
// - CSV: UTF-8 with a byte-order mark, lines ended by CR LF, cells separated by the delimiter (a
//   comma unless one is set). Double quotes are doubled; a cell that then holds the delimiter or a
//   double quote is quoted, and inside it CR LF becomes LF; a cell that holds line breaks but is
//   not quoted otherwise is quoted with each line break (CR LF, CR or LF) turned into a vertical
//   tab; an empty cell is written as "" when empty cells are quoted.
// - XML: the list element "exp", one "rec" element per row, one element per non-empty cell named
//   after its column (FIELD plus the column's number from 0 for a column without a name), lines
//   ended by CR LF. The ISO-8859-1 label writes Latin-1 bytes; a character outside Latin-1 is
//   written as a numeric character reference (&#NNNN;), so nothing is lost. A "UTF-8" label
//   writes UTF-8. Characters that XML 1.0 cannot carry at all (control characters other than tab,
//   LF and CR) are written as U+FFFD; CR is written as &#13; so that it survives parsing. Column
//   names that are not XML names are made into names ("1" -> "_1", "a b" -> "a_b").
// - HTML: an XHTML page, UTF-16 little-endian with a byte-order mark, whose table has one row per
//   data row; "<", ">", "&" and '"' are escaped, an empty cell is a no-break space (&#160;, which
//   needs no DTD to parse), line breaks are kept and shown (white-space: pre-wrap).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Classes.h"

KIVO_ENUM(TTMSFNCGridExportFormat, gefCSV, gefXML, gefHTML)

// Told the rows written so far and the total (-1 while unknown) between rows; returning false
// cancels the export.
using TTMSFNCGridExportProgress = std::function<bool(int64_t ADone, int64_t ATotal)>;

// Rows of data cells, read once from first to last.
class TTMSFNCGridExportSource {
public:
    virtual ~TTMSFNCGridExportSource() = default;
    virtual int ColumnCount() const = 0;
    // The XML element name of a column as given (a field name); "" when it has none.
    virtual std::string ColumnName(int ACol) const = 0;
    // Rows the export will write, -1 when the source cannot tell without reading them.
    virtual int64_t RowCountHint() const = 0;
    // Raises when what the source reads went away or changed shape (a data set closed, reopened
    // or replaced). Called before every run of rows: nothing else runs while rows are read.
    virtual void Validate() {}
    // The display texts of the next row (ColumnCount of them); false after the last row.
    virtual bool NextRow(std::vector<std::string>& ACells) = 0;
};

// The pack's input/output settings that shape the files.
struct TTMSFNCGridExportSettings {
    char Delimiter = 0;  // 0: comma
    bool AlwaysQuotes = false;
    bool QuoteEmptyCells = true;
    std::string XMLEncoding = "ISO-8859-1";
};

// -- pieces of the formats (exposed for tests) -------------------------------------------------
std::string CSVCellText(std::string_view ACell, const TTMSFNCGridExportSettings& ASettings);
// AName made into an XML name; "FIELD" + ACol when AName is empty.
std::string XMLElementName(std::string_view AName, int ACol);

// -- one export in progress ---------------------------------------------------------------------

// Writes one file from a source, row by row. Destroying it before Finish removes the temporary file.
class TTMSFNCGridExportWriter {
public:
    TTMSFNCGridExportWriter(TTMSFNCGridExportFormat AFormat, const TTMSFNCGridExportSettings& ASettings,
                            std::unique_ptr<TTMSFNCGridExportSource> ASource, const std::string& AFileName);
    ~TTMSFNCGridExportWriter();
    TTMSFNCGridExportWriter(const TTMSFNCGridExportWriter&) = delete;
    TTMSFNCGridExportWriter& operator=(const TTMSFNCGridExportWriter&) = delete;

    // Writes rows until the source ends (true: the file is complete under its name), until
    // ADeadline passes or AMaxRows are written (false: call again). Raises on a failure; the
    // temporary file is gone and the writer is spent.
    bool Step(std::chrono::steady_clock::time_point ADeadline, int64_t AMaxRows = INT64_MAX);
    int64_t RowsDone() const { return FRows; }
    int64_t RowsTotal() const { return FTotal; }
    const std::string& FileName() const { return FFileName; }
    // Abandons the export: the temporary file goes, the target is left as it was.
    void Abandon();

    struct TFormatWriter;

private:
    void Open();
    void Finish();
    void Flush();

    std::unique_ptr<TFormatWriter> FFormat;
    std::unique_ptr<TTMSFNCGridExportSource> FSource;
    std::string FFileName;
    std::string FTempName;
    std::FILE* FFile = nullptr;
    std::string FBuffer;
    std::vector<std::string> FCells;
    int64_t FRows = 0;
    int64_t FTotal = -1;
    bool FStarted = false;
    bool FDone = false;
};

// Runs a whole export at once; AProgress hears every 1024 rows and at the end. Returns false when
// AProgress cancelled it before the last row (no file is left); raises on failure (no file is
// left either).
bool RunGridExport(TTMSFNCGridExportFormat AFormat, const TTMSFNCGridExportSettings& ASettings,
                   std::unique_ptr<TTMSFNCGridExportSource> ASource, const std::string& AFileName,
                   const TTMSFNCGridExportProgress& AProgress);

KIVO_ENUM(TTMSFNCGridExportState, gesRunning, gesDone, gesCancelled, gesFailed)

// An export that runs from the message loop in slices of a few milliseconds, so the window stays
// responsive on a million rows. Slices rather than a worker thread: the rows come from a live data
// set, which belongs to the user-interface thread (its fields, its fetches, its connection's
// lock), and a snapshot of a big result would cost as much memory as the result itself. The job
// stops with an error when the data set is closed, reopened or replaced between slices.
class TTMSFNCGridExportJob {
public:
    // The outcome, once: gesDone, gesCancelled or gesFailed with the error message.
    using TDoneEvent = std::function<void(TTMSFNCGridExportState AState, const std::string& AMessage)>;

    TTMSFNCGridExportJob(std::unique_ptr<TTMSFNCGridExportWriter> AWriter, TTMSFNCGridExportProgress AProgress,
                         TDoneEvent AOnDone);
    ~TTMSFNCGridExportJob();
    void Start();
    // Stops the export at the next slice boundary: no file is left, OnDone hears gesCancelled.
    void Cancel();
    // Stops at once without telling anyone (the grid that runs it goes away).
    void Abandon();
    TTMSFNCGridExportState State() const { return FState; }
    const std::string& Message() const { return FMessage; }
    int64_t RowsDone() const { return FWriter ? FWriter->RowsDone() : FRowsDone; }
    const std::string& FileName() const { return FFileName; }

    struct TTimer;

private:
    void Slice();
    void End(TTMSFNCGridExportState AState, const std::string& AMessage);

    std::unique_ptr<TTMSFNCGridExportWriter> FWriter;
    TTMSFNCGridExportProgress FProgress;
    TDoneEvent FOnDone;
    std::unique_ptr<TTimer> FTimer;
    std::string FFileName;
    TTMSFNCGridExportState FState = gesRunning;
    std::string FMessage;
    int64_t FRowsDone = 0;
};
