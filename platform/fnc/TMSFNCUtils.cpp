// Index: [SECTION] DPI  [SECTION] File dialogs  [SECTION] Folders and the shell
// [SECTION] Application resources
#include "fnc/TMSFNCUtils.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <filesystem>
#include <algorithm>
#include <map>

#include "fnc/TMSFNCBitmap.h"
#include "rtl/IOUtils.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"
#include "vcl/Shell.h"

// [SECTION] DPI

double TTMSFNCUtils::GetDPIScale(const TControl* AControl) {
    // The screen's density is only the starting value: a form found below replaces it. 96 stands
    // in while there is no Screen.
    int ppi = Screen ? Screen->PixelsPerInch() : 96;
    if (AControl) {
        // A form is used directly; another control is judged by the form that holds it.
        const TCustomForm* form = dynamic_cast<const TCustomForm*>(AControl);
        if (!form) form = GetParentForm(AControl);
        if (form) ppi = form->CurrentPPI();
    }
    // 144 gives 1.5 and 120 gives 1.25. A density of zero or less gives 1.0, so the result is
    // positive and can be divided by.
    return ppi > 0 ? ppi / 96.0 : 1.0;
}

bool TTMSFNCUtils::IsHighDPIScale(const TControl* AControl) { return GetDPIScale(AControl) > 1.0; }

void TTMSFNCUtils::ScaleForCurrentDPI(TCustomForm* AForm) {
    if (AForm) ScaleForDPI(AForm, AForm->CurrentPPI());
}

void TTMSFNCUtils::ScaleForDPI(TCustomForm* AForm, int APixelsPerInch) {
    if (!AForm || APixelsPerInch <= 0) return;
    const int designed = AForm->PixelsPerInch();
    if (designed == APixelsPerInch) return;
    // Scales by the ratio of new to old density: a form laid out for 96 and brought to 144 grows
    // by 144/96, or 1.5. The new density must be recorded afterwards, because the equality test
    // above relies on it; without that, a second call would enlarge the form again.
    AForm->ScaleBy(APixelsPerInch, designed);
    AForm->SetPixelsPerInch(APixelsPerInch);
}

// [SECTION] File dialogs

namespace {

// One handler serves the whole process. As a function-local static it is built on first use, so it
// is ready however early it is asked for. An empty handler means the desktop dialog.
TTMSFNCFileDialogHandler& DialogHandler() {
    static TTMSFNCFileDialogHandler handler;
    return handler;
}

// Blocks until the dialog closes. APath is written only on success and keeps its old value on
// cancel.
bool DesktopDialog(const TTMSFNCFileDialogRequest& ARequest, std::string& APath) {
    QFileDialog dialog;
    dialog.setAcceptMode(ARequest.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(ARequest.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The toolkit's option is a negative one, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !ARequest.PromptOverwrite);
    if (!ARequest.InitialFolder.empty()) dialog.setDirectory(QStr(ARequest.InitialFolder));
    if (!ARequest.FileName.empty()) dialog.selectFile(QStr(ARequest.FileName));
    QStringList filters;
    for (const std::string& f : TTMSFNCUtils::FilterToNameFilters(ARequest.Filter)) filters << QStr(f);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    APath = StdStr(dialog.selectedFiles().first());
    return true;
}

// SaveFile and SelectFile both come through here, so a replaced handler covers both kinds of
// dialog.
bool RunDialog(const TTMSFNCFileDialogRequest& ARequest, std::string& APath) {
    return DialogHandler() ? DialogHandler()(ARequest, APath) : DesktopDialog(ARequest, APath);
}

// "*.JSON" gives ".json"; "" when the pattern names no extension.
std::string PatternExtension(const std::string& APattern) {
    // The last dot counts: "*.tar.gz" gives ".gz". A wildcard after it, as in "*.*" or "*.jp?",
    // gives no usable extension.
    const size_t dot = APattern.rfind('.');
    if (dot == std::string::npos || APattern.find_first_of("*?", dot) != std::string::npos) return {};
    return LowerCase(APattern.substr(dot));
}

// Empty parts are kept, so "a||b" gives three parts and the pairing of descriptions with patterns
// stays in step. Empty text gives one empty part, which is why callers may take front() unchecked.
std::vector<std::string> SplitText(const std::string& AText, char ADelimiter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = AText.find(ADelimiter, start);
        parts.push_back(AText.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

std::vector<std::string> TTMSFNCUtils::FilterToNameFilters(const std::string& AFilter) {
    std::vector<std::string> out;
    const std::vector<std::string> parts = SplitText(AFilter, '|');
    // Walks description and pattern pairs. A last description without a pattern is dropped:
    // "A|*.a|B" gives one entry.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = Trim(parts[i]);
        // The toolkit reads the patterns from the last parentheses: ours replace the description's.
        if (!description.empty() && description.back() == ')') {
            // "JSON files (*.json)|*.JSON" loses its parentheses here and ends as "JSON files
            // (*.json *.JSON)".
            const size_t open = description.rfind('(');
            if (open != std::string::npos) description = Trim(description.substr(0, open));
        }
        // Holds each spelling once, in order of first appearance: "*.*" reads the same in both
        // cases and is listed a single time.
        std::vector<std::string> patterns;
        for (std::string p : SplitText(parts[i + 1], ';')) {
            p = Trim(p);
            if (p.empty()) continue;
            // File names on this system compare with case: offer both spellings of an extension.
            for (const std::string& variant : {LowerCase(p), UpperCase(p)})
                if (std::find(patterns.begin(), patterns.end(), variant) == patterns.end()) patterns.push_back(variant);
        }
        std::string joined;
        for (const std::string& p : patterns) joined += (joined.empty() ? "" : " ") + p;
        out.push_back(description + " (" + joined + ")");
    }
    return out;
}

void TTMSFNCUtils::SaveFile(const std::string& AFileName, const std::string& AFilter, const TTMSFNCFileDialogCallback& ACallback) {
    TTMSFNCFileDialogRequest request;
    request.Save = true;
    request.InitialFolder = TPath::GetDirectoryName(AFileName);
    if (request.InitialFolder.empty()) request.InitialFolder = TPath::GetDocumentsPath();
    request.FileName = TPath::GetFileName(AFileName);
    request.Filter = AFilter;
    request.PromptOverwrite = true;
    std::string path;
    const bool confirmed = RunDialog(request, path) && !path.empty();
    // Completes a confirmed name that has no extension. With AFileName "data.json", the choice
    // "report" becomes "report.json". If AFileName has none either, the first pattern of the first
    // filter pair decides, and when that is "*.*" nothing is added.
    if (confirmed && TPath::GetExtension(path).empty()) {
        std::string ext = TPath::GetExtension(AFileName);
        if (ext.empty()) {
            const std::vector<std::string> parts = SplitText(AFilter, '|');
            if (parts.size() >= 2) ext = PatternExtension(Trim(SplitText(parts[1], ';').front()));
        }
        path += ext;
    }
    if (ACallback) ACallback(confirmed ? path : AFileName, confirmed);
}

void TTMSFNCUtils::SelectFile(const std::string& AInitialFolder, const std::string& AFilter, const TTMSFNCFileDialogCallback& ACallback) {
    TTMSFNCFileDialogRequest request;
    request.InitialFolder = AInitialFolder;
    request.Filter = AFilter;
    request.MustExist = true;
    std::string path;
    // Existence is tested on the result as well, since a handler set through SetFileDialogHandler
    // can return any path.
    const bool confirmed = RunDialog(request, path) && !path.empty() && TFile::Exists(path);
    if (ACallback) ACallback(confirmed ? path : std::string(), confirmed);
}

TTMSFNCFileDialogHandler TTMSFNCUtils::SetFileDialogHandler(TTMSFNCFileDialogHandler AHandler) {
    // The old handler is moved out before the new one takes its place, so the caller can pass the
    // returned one back later to restore it.
    TTMSFNCFileDialogHandler previous = std::move(DialogHandler());
    DialogHandler() = std::move(AHandler);
    return previous;
}

// [SECTION] Folders and the shell

std::string TTMSFNCUtils::GetTempPath() {
    const std::string temp = TPath::GetTempPath();
    std::error_code ec;
    // The error_code overload reports a failed lookup instead of throwing; the unresolved path is
    // then returned.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(temp, ec);
    if (ec || resolved.empty()) return temp;
    // Resolving can drop the final separator, so it is put back for callers that append a file
    // name.
    return TPath::IncludeTrailingPathDelimiter(resolved.string());
}

bool TTMSFNCUtils::OpenURL(const std::string& AURL) { return ShellOpen(AURL); }

bool TTMSFNCUtils::OpenFile(const std::string& AFileName) { return ShellOpen(AFileName); }

// [SECTION] Application resources

namespace {
// Orders keys without regard to case, so "Logo" and "LOGO" are one entry in the map.
struct TNoCaseLess {
    bool operator()(const std::string& A, const std::string& B) const { return CompareText(A, B) < 0; }
};

std::map<std::string, TBytes, TNoCaseLess>& Resources() {
    static std::map<std::string, TBytes, TNoCaseLess> resources;
    return resources;
}
}  // namespace

// Registering a name again, in whatever case, replaces the earlier bytes.
void TTMSFNCUtils::RegisterResource(const std::string& AName, TBytes AData) { Resources()[AName] = std::move(AData); }

void TTMSFNCUtils::UnregisterResource(const std::string& AName) { Resources().erase(AName); }

bool TTMSFNCUtils::FindResource(const std::string& AName, TBytes& AData) {
    if (AName.empty()) return false;
    if (auto it = Resources().find(AName); it != Resources().end()) {
        // Hands out a copy, so the caller may change or move it while the registered bytes stay.
        AData = it->second;
        return true;
    }
    // For "logo" this tries ":/logo" and then ":/logo.png"; the first that opens wins.
    for (const QString& path : {QStr(":/" + AName), QStr(":/" + AName + ".png")}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        AData.assign(bytes.begin(), bytes.end());
        return true;
    }
    return false;
}

bool TTMSFNCUtils::LoadBitmapFromResource(const std::string& AName, TTMSFNCBitmap* ABitmap) {
    TBytes data;
    // Empty data counts as a failure, and each test comes before SetData, so the bitmap keeps its
    // content.
    if (!ABitmap || !FindResource(AName, data) || data.empty()) return false;
    ABitmap->SetData(std::move(data));
    return true;
}
