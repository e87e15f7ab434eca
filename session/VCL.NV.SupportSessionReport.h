// Unit VCL.NV.SupportSessionReport: a session as one self-contained HTML file, for a support engineer
// without the program: the session's records, then every step in order with its report text and its
// images embedded as data URIs; inspector steps show each screen's before/after pair with the
// differing regions outlined. Everything that comes from the recorded program (messages, values,
// paths, names) is HTML-escaped, since the file is opened in a browser.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "session/VCL.NV.SupportSession.Steps.h"

class TNVSSession;

KIVO_EXCEPTION(ESessionReportError, ESupportSessionException);

// Called after each step is written into the report, with the steps done and the steps in all, so
// that a window can show progress (and keep painting) while a large session is reported.
using TNVSReportProgress = std::function<void(int ADone, int ATotal)>;

// Opens the archive read-only (an unfinished or torn one is read as far as it goes, and the report
// says so) and writes its report to AOutputPath, which is replaced only once the report is complete.
// Raises ESessionReportError with a message for the user when the archive is missing or is not a
// session archive, when the output would replace the archive, or when the output cannot be written.
void WriteSessionHtmlReport(const std::string& AArchivePath, const std::string& AOutputPath,
                            const TNVSReportProgress& AProgress = {});

// The same for a session already open (the session viewer's "Save report").
void WriteSessionHtmlReport(TNVSSession& ASession, const std::string& AOutputPath, const TNVSReportProgress& AProgress = {});

// The report's text; ANotes (plain text) stand under the title.
std::string SessionHtmlReport(TNVSSession& ASession, const std::vector<std::string>& ANotes = {},
                              const TNVSReportProgress& AProgress = {});

// Text made safe for HTML element content and quoted attribute values.
std::string HtmlEscape(std::string_view AText);
