// Index
// [SECTION] Text helpers
// [SECTION] Records
// [SECTION] Images
// [SECTION] Steps
// [SECTION] The page
// [SECTION] Files
#include "session/VCL.NV.SupportSessionReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fnc/TMSFNCBitmap.h"
#include "rtl/DateUtils.h"
#include "rtl/IOUtils.h"
#include "rtl/Zip.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiff.h"
#include "session/VCL.NV.SupportSessionTypes.h"

namespace {

// [SECTION] Text helpers

constexpr size_t kMaxTextShown = 256 * 1024;  // of one export, so that one large export keeps the file usable

const char* const kStyle =
    "body{font-family:'Segoe UI',Arial,sans-serif;margin:24px;color:#222;line-height:1.35}"
    "h1{font-size:22px;margin:0 0 12px}h2{font-size:18px;margin:28px 0 8px;border-bottom:1px solid #ccc}"
    "h3{font-size:15px;margin:16px 0 4px}h4{font-size:14px;margin:10px 0 4px}"
    "table.record{border-collapse:collapse}table.record th{text-align:left;font-weight:600;padding:2px 16px 2px 0;min-width:12em;"
    "vertical-align:top;white-space:nowrap}table.record td{padding:2px 0;overflow-wrap:anywhere}"
    ".note{background:#fff4d6;border:1px solid #e0c060;padding:6px 10px}.missing{color:#a00}"
    "ol.steps{padding-left:32px}li.step{margin:0 0 14px;padding-bottom:10px;border-bottom:1px solid #eee}"
    ".head{font-size:12px;color:#666}.kind{font-weight:600;color:#333}"
    ".level{padding:0 6px;border-radius:3px;background:#def}.level-Warn{background:#fe9}.level-Error{background:#fbb}"
    ".pair{display:flex;flex-wrap:wrap;gap:12px}figure{margin:6px 0 0;max-width:100%}"
    "figcaption{font-size:12px;color:#555}.shot{position:relative;display:inline-block;max-width:100%}"
    ".shot img{display:block;max-width:100%;height:auto;border:1px solid #999}"
    ".shot svg{position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none}"
    ".shot rect{fill:rgba(255,0,0,.12);stroke:#e00000;stroke-width:2px;vector-effect:non-scaling-stroke}"
    "pre{background:#f6f6f6;padding:6px;max-height:320px;overflow:auto;white-space:pre-wrap}";

// Each three bytes become four digits of six bits. The bytes of "Man" give "TWFu".
std::string Base64(const TBytes& AData) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((AData.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for fewer than two bytes.
    for (; i + 2 < AData.size(); i += 3) {
        const uint32_t v = uint32_t(AData[i]) << 16 | uint32_t(AData[i + 1]) << 8 | AData[i + 2];
        out += {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63], kDigits[v & 63]};
    }
    // One or two bytes may be left over. They are filled up with zero bits, and '=' replaces the
    // digits that carry no data: "M" (0x4D) splits into 19 and 16 and gives "TQ==", "Ma" gives
    // "TWE=".
    if (AData.size() - i == 1) {
        const uint32_t v = uint32_t(AData[i]) << 16;
        out += {kDigits[v >> 18], kDigits[v >> 12 & 63], '=', '='};
    } else if (AData.size() - i == 2) {
        const uint32_t v = uint32_t(AData[i]) << 16 | uint32_t(AData[i + 1]) << 8;
        out += {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63], '='};
    }
    return out;
}

// Plain text as HTML, its line breaks kept.
std::string Lines(std::string_view AText) { return StringReplaceAll(HtmlEscape(AText), "\n", "<br>"); }

// A long text cut at a character boundary, with a note saying so.
std::string Pre(std::string_view AText) {
    // AText[shown] is the first byte left out. While it is a UTF-8 continuation byte (binary
    // 10xxxxxx), the cut would split a character, so it moves back. For a three-byte character
    // starting at offset 262143, the limit 262144 falls on its second byte and the cut moves to
    // 262143.
    size_t shown = std::min(AText.size(), kMaxTextShown);
    while (shown < AText.size() && shown > 0 && (static_cast<unsigned char>(AText[shown]) & 0xC0) == 0x80) --shown;
    // Cut first and escaped afterwards, so no entity is split and the note below counts bytes of
    // the original text.
    std::string out = "<pre>" + HtmlEscape(AText.substr(0, shown)) + "</pre>\n";
    if (shown < AText.size())
        out += "<p class=\"note\">Shown: the first " + std::to_string(shown) + " of " + std::to_string(AText.size()) + " bytes.</p>\n";
    return out;
}

// In this format nn stands for the minutes, while mm in the date part is the month.
std::string When(TDateTime AValue) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", AValue); }

// [SECTION] Records

struct TRow {
    // Written to the page as it stands, so a label must not need escaping; the value is escaped
    // when the row is written.
    const char* Label;
    std::string Value;
};

// A null list gives an empty text. The line breaks between the items become HTML breaks when
// RecordTable passes the value through Lines.
std::string Joined(const TStringList* AList) {
    std::string out;
    for (int i = 0; AList && i < AList->Count(); ++i) out += (i ? "\n" : "") + AList->Strings(i);
    return out;
}

std::string YesNo(bool AValue) { return AValue ? "yes" : "no"; }

// A record read back from an archive that lacked its entry has nothing to show.
void RecordTable(std::string& AOut, const char* ATitle, const TNVSSessionInfoBase& ARecord, bool AReadBack,
                 const std::vector<TRow>& ARows) {
    AOut += std::string("<h3>") + ATitle + "</h3>\n";
    // Saved and Reloaded are asked only for a session read back from an archive; the records of a
    // live session are shown as they are in memory.
    if (AReadBack && !ARecord.Saved()) {
        AOut += "<p class=\"missing\">Not in the archive (" + ARecord.InfoFileName() + ").</p>\n";
        return;
    }
    // A damaged record still gets its table, so that whatever could be read is shown below the
    // note.
    if (AReadBack && !ARecord.Reloaded()) AOut += "<p class=\"note\">Read only in part: " + ARecord.InfoFileName() + " is damaged.</p>\n";
    AOut += "<table class=\"record\">\n";
    for (const TRow& row : ARows) AOut += std::string("<tr><th>") + row.Label + "</th><td>" + Lines(row.Value) + "</td></tr>\n";
    AOut += "</table>\n";
}

// Relies on the session holding all five records. Each table is written independently, so an entry
// missing from the archive replaces only its own table with a note.
void Records(std::string& AOut, TNVSSession& ASession, bool AReadBack) {
    const TNVSSessionAppInfo& app = *ASession.AppInfo();
    RecordTable(AOut, "Application", app, AReadBack,
                {{"Name", app.AppName}, {"Executable", app.AppPath}, {"Working folder", app.WorkDir}});
    const TNVSSessionAppBuildInfo& build = *ASession.BuildInfo();
    RecordTable(AOut, "Build", build, AReadBack,
                {{"Compiler version", build.CompilerVer},
                 {"System symbols", Joined(build.SysDefined())},
                 {"Project symbols", Joined(build.CompileDefined())},
                 {"Compiler options", Joined(build.CompileOptions())}});
    // The version row combines three numbers: Major 10, Minor 0 and Build 19045 read "10.0, build
    // 19045".
    const TNVSSessionAppOSInfo& os = *ASession.OSInfo();
    RecordTable(AOut, "Operating system", os, AReadBack,
                {{"Name", os.Name},
                 {"Platform", os.Platform},
                 {"Architecture", os.Architecture},
                 {"Version", std::to_string(os.Major) + "." + std::to_string(os.Minor) + ", build " + std::to_string(os.Build)},
                 {"Service pack", std::to_string(os.ServicePackMajor) + "." + std::to_string(os.ServicePackMinor)}});
    const TNVSSessionAppPathInfo& paths = *ASession.PathInfo();
    RecordTable(AOut, "Paths", paths, AReadBack,
                {{"Application data", paths.HomePath},
                 {"Local application data", paths.CachePath},
                 {"Temporary files", paths.TempPath},
                 {"Documents", paths.DocumentsPath},
                 {"Downloads", paths.DownloadsPath},
                 {"Program folder", paths.LibraryPath},
                 {"Shared documents", paths.SharedDocumentsPath},
                 {"Shared downloads", paths.SharedDownloadsPath},
                 {"Shared application data", paths.PublicPath}});
    const TNVSSessionAppTimeInfo& time = *ASession.TimeInfo();
    RecordTable(AOut, "Time zone", time, AReadBack,
                {{"Local time", time.ISO8601False},
                 {"Zone", time.TZID},
                 {"Name", time.TZDisplayName},
                 {"Abbreviation", time.TZAbbreviation},
                 {"Offset from UTC", time.TZUtcOffset},
                 {"Daylight saving applies", YesNo(time.TZHasDST)},
                 {"Standard time", YesNo(time.TZIsStandard)},
                 {"Daylight saving time", YesNo(time.TZIsDaylight)},
                 {"Repeated hour", YesNo(time.TZIsAmbiguous)},
                 {"Skipped hour", YesNo(time.TZIsInvalid)}});
}

// [SECTION] Images

std::string Coordinate(double AValue) {
    // %g drops trailing zeros: 120.0 is written as 120 and 12.5 as 12.5.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", AValue);
    return buffer;
}

// The stored image embedded as a data URI, with the regions outlined over it by an SVG that scales
// with the image; a note where the archive has no usable image.
std::string Shot(TNVSSession& ASession, const TGUID& AGuid, const std::string& AAlt, const std::vector<TRectF>* ARegions) {
    if (AGuid.IsEmpty()) return "<p class=\"missing\">No image was recorded.</p>\n";
    // The session keeps the image, so the pointer is only borrowed. An image the archive lacks
    // comes back empty, which is why IsEmpty is tested besides null.
    const TTMSFNCBitmap* image = ASession.BitmapByGuid(AGuid);
    if (!image || image->IsEmpty()) return "<p class=\"missing\">Image " + AGuid.ToString() + " is not in the archive.</p>\n";
    const int w = image->Width(), h = image->Height();
    // The data goes into the page undecoded under the type image/png, so another format is refused
    // here. The size must be positive because it also becomes the viewBox of the overlay.
    if (!image->IsPNG() || w <= 0 || h <= 0) return "<p class=\"missing\">Image " + AGuid.ToString() + " is not a PNG image.</p>\n";
    std::string out = "<div class=\"shot\"><img src=\"data:image/png;base64," + Base64(image->Data()) + "\" width=\"" +
                      std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" alt=\"" + HtmlEscape(AAlt) + "\">";
    if (ARegions && !ARegions->empty()) {
        // The viewBox uses image pixels, so the regions are written with their own coordinates.
        // With preserveAspectRatio "none" the drawing stretches exactly as the image does: on a
        // 1600 pixel wide image shown at 800, a region at x 400 appears at 200.
        out += "<svg viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\" preserveAspectRatio=\"none\">";
        for (const TRectF& r : *ARegions) {  // the document keeps negative sizes; SVG refuses them
            // The smaller edge becomes the origin and the size loses its sign: x 50 with w -20 is
            // stored as Left 50, Right 30 and drawn from 30 with width 20.
            const double left = std::min(r.Left, r.Right), top = std::min(r.Top, r.Bottom);
            out += "<rect x=\"" + Coordinate(left) + "\" y=\"" + Coordinate(top) + "\" width=\"" + Coordinate(std::abs(r.Width())) +
                   "\" height=\"" + Coordinate(std::abs(r.Height())) + "\"/>";
        }
        out += "</svg>";
    }
    return out + "</div>\n";
}

// [SECTION] Steps

std::string KindOf(const TNVSSessionStepLog& AStep) {
    // The first match decides. A cast also succeeds for derived classes, so a class has to be
    // tested before its bases, or its steps would be labelled with the name of the base. A step
    // that matches no test is labelled as a log step.
    if (dynamic_cast<const TNVSSessionStepInspector*>(&AStep)) return "Property change";
    if (dynamic_cast<const TNVSSessionScreenShot*>(&AStep)) return "Screenshot";
    if (dynamic_cast<const TNVSSessionBookmark*>(&AStep)) return "Bookmark";
    if (dynamic_cast<const TNVSSessionStepInfoTree*>(&AStep)) return "Export";
    if (dynamic_cast<const TNVSSessionStepInfoStream*>(&AStep)) return "Information stream";
    if (dynamic_cast<const TNVSSessionCompExport*>(&AStep)) return "Component text";
    if (dynamic_cast<const TNVSSessionStepBitmap*>(&AStep)) return "Image";
    return "Log";
}

// The step's report text, computed on a copy whose message is escaped.
std::string ReportText(const TNVSSessionStepLog& AStep) {
    // The copy is a plain TNVSSessionStepLog whatever the class of the step. Escaping the message
    // beforehand keeps the markup that ReportHtmlText itself adds, while markup in the recorded
    // message shows up as text. The recorded time is not part of the constructor call and has to
    // be carried over.
    TNVSSessionStepLog copy(HtmlEscape(AStep.StepMessage()), AStep.SysGenerated());
    copy.SetDTS(AStep.DTS());
    return copy.ReportHtmlText();
}

// The component path as the step's display path shows it, from escaped names; a nameless
// component ("}" + class + "{") in dark red, and the tags balanced whatever the path holds.
std::string PathMarkup(const std::string& APath) {
    std::string out;
    // Split before escaping, so that each name can be tested for the braces in its raw form.
    // "Form1|}TButton{" gives Form1, a red backslash and TButton in dark red.
    const std::vector<std::string> names = SplitString(APath, '|');
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (i) out += " <FONT color=\"#FF0000\">\\</FONT> ";
        // The length test comes first, since front and back need a non-empty name; two adjacent
        // '|' produce an empty one, which adds nothing but its separator.
        if (name.size() >= 2 && name.front() == '}' && name.back() == '{')
            out += "<FONT color=\"#800000\">" + HtmlEscape(name.substr(1, name.size() - 2)) + "</FONT>";
        else
            out += HtmlEscape(name);
    }
    return out;
}

// An inspector step's report text is empty; its display text (change, values, path) stands instead.
std::string InspectorText(const TNVSSessionStepInspector& AStep) {
    // Every text field is escaped on the copy, so the display methods can put their markup around
    // it. The path is not set on the copy: PathMarkup builds it from the original step, because
    // escaping has to happen name by name there.
    TNVSSessionStepInspector copy(HtmlEscape(AStep.StepMessage()), AStep.SysGenerated());
    copy.SetDTS(AStep.DTS());
    copy.SetPropertyName(HtmlEscape(AStep.PropertyName()));
    copy.SetPreviousValue(HtmlEscape(AStep.PreviousValue()));
    copy.SetPropertyValue(HtmlEscape(AStep.PropertyValue()));
    return copy.DTSString() + copy.StepMessage() + "<BR>" + copy.DispPropertyName() + "<BR>" + copy.DispPropertyPreviousValue() +
           "<BR>" + copy.DispPropertyValue() + " <BR> path= " + PathMarkup(AStep.CompPath());
}

std::string ScreenSummary(const TNVStepDiffAnalysis* AAnalysis, const TNVSScreenDiffInfo* AInfo) {
    // Without an analysis the summary is empty, because InspectorScreens has already put one note
    // about it above all screens of the step.
    if (!AAnalysis) return {};
    if (!AInfo) return "No analysis for this screen.";
    // The exact comparison is intended: a score of 1 stands for identical images, and the analysis
    // writer stores numbers so that they read back unchanged.
    if (AInfo->Score == 1) return "No differences.";
    const size_t regions = AInfo->Diffs ? AInfo->Diffs->size() : 0;
    // The cap keeps rounding from claiming a full match: a score of 0.99999 would print as 100.00
    // and is shown as 99.99 instead.
    return Format("Similarity %.2f %%, %zu differing region%s.", std::min(AInfo->Score * 100, 99.99), regions,
                  regions == 1 ? "" : "s");
}

void InspectorScreens(std::string& AOut, TNVSSession& ASession, const TNVSSessionStepInspector& AStep) {
    TNVStepDiffAnalysis* analysis = nullptr;
    // A missing or unreadable analysis costs only the summaries and outlines; the before and after
    // images below are still shown.
    try {
        if (!ASession.StepDiffAnalysis(AStep.IDGUID(), analysis))
            AOut += "<p class=\"note\">No difference analysis was recorded for this step.</p>\n";
    } catch (const std::exception& e) {
        // Reset in case the failed call left a pointer behind, so that the code below works as it
        // does without an analysis.
        analysis = nullptr;
        AOut += "<p class=\"note\">The difference analysis could not be read: " + HtmlEscape(e.what()) + "</p>\n";
    }
    if (AStep.ScreenDiffs()->Count() == 0) AOut += "<p class=\"note\">No screens were recorded.</p>\n";
    for (const TNVSSessionScreenDiff* pair : *AStep.ScreenDiffs()) {
        TNVSScreenDiffInfo* info = nullptr;
        if (analysis) analysis->ScreenDiffInfo(pair->ScreenName(), info);
        // Null when there is no analysis, no result for this screen or no "Diffs" in the document;
        // Shot then draws no overlay. Both images of the pair get the same regions.
        const std::vector<TRectF>* regions = info && info->Diffs ? info->Diffs.get() : nullptr;
        const std::string name = pair->ScreenName();
        AOut += "<section class=\"screen\"><h4>" + HtmlEscape(name) + "</h4>\n";
        if (const std::string summary = ScreenSummary(analysis, info); !summary.empty()) AOut += "<p>" + summary + "</p>\n";
        AOut += "<div class=\"pair\"><figure><figcaption>Before</figcaption>" + Shot(ASession, pair->BeforeGuid(), name + " before", regions) +
                "</figure><figure><figcaption>After</figcaption>" + Shot(ASession, pair->AfterGuid(), name + " after", regions) +
                "</figure></div></section>\n";
    }
}

void StreamText(std::string& AOut, TNVSSession& ASession, const TNVSSessionStepInfoStream& AStep) {
    TNVSSessionInfoStreamHeader* header = AStep.InfoStreamHeader();
    try {
        TStream* data = nullptr;
        ASession.InfoStreamByHeader(header, data);
        // The stream belongs to the caller; taking ownership before the first read frees it even
        // if reading throws.
        std::unique_ptr<TStream> hold(data);
        // The whole content is read although Pre shows only its beginning, so the summary line
        // gives the real size.
        const TBytes bytes = hold ? hold->ReadRemaining() : TBytes{};
        AOut += "<details><summary>" + HtmlEscape(header->InfoStreamFileName()) + " (" + std::to_string(bytes.size()) +
                " bytes)</summary>\n" + Pre(std::string(bytes.begin(), bytes.end())) + "</details>\n";
    } catch (const ESessionInfoStreamNotFound&) {
        AOut += "<p class=\"missing\">" + HtmlEscape(header->InfoStreamFileName()) + " is not in the archive.</p>\n";
    }
}

// The step's details by kind, after its text.
void StepDetails(std::string& AOut, TNVSSession& ASession, const TNVSSessionStepLog& AStep) {
    // As in KindOf, the first matching cast decides. Kinds without a branch here are shown with
    // their text alone.
    if (auto* shot = dynamic_cast<const TNVSSessionScreenShot*>(&AStep)) {
        AOut += "<figure><figcaption>" + HtmlEscape(shot->FormName()) + "</figcaption>" +
                Shot(ASession, shot->BitmapGuid(), shot->FormName(), nullptr) + "</figure>\n";
    } else if (auto* inspector = dynamic_cast<const TNVSSessionStepInspector*>(&AStep)) {
        InspectorScreens(AOut, ASession, *inspector);
    } else if (auto* stream = dynamic_cast<const TNVSSessionStepInfoStream*>(&AStep)) {
        StreamText(AOut, ASession, *stream);
    } else if (auto* text = dynamic_cast<const TNVSSessionCompExport*>(&AStep)) {
        AOut += "<details><summary>Component text</summary>\n" + Pre(text->TxtExport()) + "</details>\n";
    }
}

void Step(std::string& AOut, TNVSSession& ASession, const TNVSSessionStepLog& AStep) {
    AOut += "<li class=\"step\"><div class=\"head\"><span class=\"kind\">" + KindOf(AStep) + "</span> " +
            FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", AStep.DTS()) + (AStep.SysGenerated() ? ", recorded by the system" : "") +
            " <span class=\"id\">" + AStep.ID() + "</span>";
    if (auto* bookmark = dynamic_cast<const TNVSSessionBookmark*>(&AStep)) {
        // The name serves as the visible label and as the end of the CSS class, so a level named
        // Error gets the class level-Error and its colour from kStyle.
        const std::string level = HtmlEscape(SessionBookmarkLevelName(bookmark->Level()));
        AOut += " <span class=\"level level-" + level + "\">" + level + "</span>";
    }
    AOut += "</div>\n";
    // The list item is opened before the try and closed after it, so a failing step still ends its
    // own item and the numbering of the list goes on.
    try {
        auto* inspector = dynamic_cast<const TNVSSessionStepInspector*>(&AStep);
        AOut += "<div class=\"text\">" + (inspector ? InspectorText(*inspector) : ReportText(AStep)) + "</div>\n";
        StepDetails(AOut, ASession, AStep);
    } catch (const std::exception& e) {  // one step's failure is shown, the report goes on
        AOut += "<p class=\"missing\">This step could not be shown completely: " + HtmlEscape(e.what()) + "</p>\n";
    }
    AOut += "</li>\n";
}

// [SECTION] Files

void CheckNotTheArchive(const std::string& AArchivePath, const std::string& AOutputPath) {
    // equivalent compares the files themselves, not the spelling of the paths, so a relative path
    // or a link to the archive is caught too. If the output does not exist yet, the call reports
    // an error through ec and answers false, and the report may be written.
    std::error_code ec;
    if (!AArchivePath.empty() && std::filesystem::equivalent(AArchivePath, AOutputPath, ec))
        throw ESessionReportError("The report would replace the session archive: " + AOutputPath);
}

// Written beside the target and renamed over it, so a failure never leaves half a report in its place.
void WriteReportFile(const std::string& AText, const std::string& APath) {
    // Lying in the target's folder, the file can be renamed without moving data between volumes. A
    // part file left from an earlier run is overwritten.
    const std::string part = APath + ".part";
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    if (!file) throw ESessionReportError("Could not write the report " + APath + ": " + std::strerror(errno));
    file.write(AText.data(), static_cast<std::streamsize>(AText.size()));
    // Closing writes out what is still buffered, so the test that follows also catches an error
    // that shows only then, such as a full disk.
    file.close();
    std::error_code ec;
    if (!file) {
        std::filesystem::remove(part, ec);
        throw ESessionReportError("Could not write the report " + APath + ": writing failed");
    }
    std::filesystem::rename(part, APath, ec);
    if (ec) {
        // A second error code, so that removing the part file does not overwrite the reason of the
        // failed rename, which is reported next.
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw ESessionReportError("Could not write the report " + APath + ": " + ec.message());
    }
}

// What the reader of the report should know about the archive itself; raises for a file that is not
// a session archive at all.
std::vector<std::string> ArchiveNotes(const std::string& AArchivePath) {
    std::vector<std::string> notes;
    TZipFile probe;
    TZipRecoveryReport report;
    try {
        // Opened with recovery, so a torn archive still counts as long as something usable is left
        // in it. Whatever this raises is turned into the report's own error type with the original
        // text attached.
        report = probe.OpenRecovered(AArchivePath);
    } catch (const std::exception& e) {
        throw ESessionReportError("Not a session archive: " + AArchivePath + " (" + e.what() + ")");
    }
    // manifest.json marks a finished session and sessioninfo.json alone an unfinished one; a zip
    // with neither is refused. The message gives the recovery's reason if damage left no entry at
    // all, and otherwise says that there is no session inside.
    const bool finished = probe.IndexOf("manifest.json") >= 0;
    if (!finished && probe.IndexOf("sessioninfo.json") < 0)
        throw ESessionReportError("Not a session archive: " + AArchivePath + " (" +
                                  (report.Damaged && report.KeptEntries == 0 ? report.Reason : "it holds no session") + ")");
    // Both notes can apply: an archive torn before its end is damaged and may lack the manifest as
    // well.
    if (report.Damaged) notes.push_back("The archive is damaged and was read as far as it goes: " + report.Summary() + ".");
    if (!finished)
        notes.push_back("The session was not finished (the archive has no manifest.json): its steps are listed from the archive's entries.");
    return notes;
}

}  // namespace

std::string HtmlEscape(std::string_view AText) {
    std::string out;
    out.reserve(AText.size());
    // One pass over the original characters, so the ampersands of the inserted entities are not
    // escaped again. Covering both kinds of quotes makes the result fit for attribute values as
    // well as for text. Bytes outside ASCII pass through unchanged, and the page declares itself
    // as UTF-8.
    for (const char c : AText) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// [SECTION] The page

std::string SessionHtmlReport(TNVSSession& ASession, const std::vector<std::string>& ANotes,
                              const TNVSReportProgress& AProgress) {
    // Only a store opened for reading means that the records came from an archive. For a live
    // session, or one without a store, the notes about missing or damaged entries are left out.
    const bool readBack = ASession.SessionStore() && ASession.SessionStore()->ZipMode() == zmRead;
    const std::string app = HtmlEscape(ASession.ApplicationName());
    std::string out;
    out.reserve(size_t(1) << 20);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Session report: " + app +
           "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>Session report: " + app + "</h1>\n";
    for (const std::string& note : ANotes) out += "<p class=\"note\">" + HtmlEscape(note) + "</p>\n";
    const int steps = ASession.Steps()->Count();
    out += "<table class=\"record\">\n<tr><th>Archive</th><td>" + Lines(ASession.SessionPath()) + "</td></tr>\n<tr><th>Started</th><td>" +
           When(ASession.StartTime()) + "</td></tr>\n<tr><th>Last change</th><td>" + When(ASession.EndTime()) +
           "</td></tr>\n<tr><th>Steps</th><td>" + std::to_string(steps) + "</td></tr>\n</table>\n";
    out += "<h2>Records</h2>\n";
    Records(out, ASession, readBack);
    out += "<h2>Steps</h2>\n<ol class=\"steps\">\n";
    int done = 0;
    // A step that is not a TNVSSessionStepLog gets no list item but still counts in the total and
    // in the progress. With three steps the callback receives 1, 2 and 3 of 3; an empty session
    // never calls it.
    for (const TNVSSessionStepBase* step : *ASession.Steps()) {
        if (auto* log = dynamic_cast<const TNVSSessionStepLog*>(step)) Step(out, ASession, *log);
        if (AProgress) AProgress(++done, steps);
    }
    out += "</ol>\n</body>\n</html>\n";
    return out;
}

void WriteSessionHtmlReport(TNVSSession& ASession, const std::string& AOutputPath, const TNVSReportProgress& AProgress) {
    CheckNotTheArchive(ASession.SessionPath(), AOutputPath);
    // The page is built completely in memory before the output file is opened, so an error while
    // building it leaves an earlier report untouched.
    WriteReportFile(SessionHtmlReport(ASession, {}, AProgress), AOutputPath);
}

void WriteSessionHtmlReport(const std::string& AArchivePath, const std::string& AOutputPath,
                            const TNVSReportProgress& AProgress) {
    // Needed as a check of its own, because a session constructed on a missing file is merely
    // empty and would produce an empty report.
    if (!TFile::Exists(AArchivePath)) throw ESessionReportError("Session archive not found: " + AArchivePath);
    CheckNotTheArchive(AArchivePath, AOutputPath);
    // Runs before the session is constructed, so a file that is no session archive is refused with
    // a clear reason, and damage or a missing end is known in time for the notes at the top of the
    // page.
    const std::vector<std::string> notes = ArchiveNotes(AArchivePath);
    std::unique_ptr<TNVSSession> session;
    try {
        // Errors while loading are reported as ESessionReportError like the other refusals, so a
        // caller has one type to handle for an unsuitable archive.
        session = std::make_unique<TNVSSession>(AArchivePath, true);
    } catch (const std::exception& e) {
        throw ESessionReportError("Not a session archive: " + AArchivePath + " (" + e.what() + ")");
    }
    WriteReportFile(SessionHtmlReport(*session, notes, AProgress), AOutputPath);
}
