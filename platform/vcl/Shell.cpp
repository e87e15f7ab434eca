/*
 * ShellOpen refuses an empty target, then passes it to the installed handler or, when none is set,
 * to DesktopOpen, which tries web and mail addresses before existing files and folders.
 */
#include "vcl/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "vcl/QtBridge.h"

namespace {
bool DesktopOpen(const std::string& ATarget) {
    const QString target = QStr(ATarget);
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto"))
        return QDesktopServices::openUrl(url);
    if (scheme == "file" && QFileInfo::exists(url.toLocalFile())) return QDesktopServices::openUrl(url);
    // A file URL needs a full path, so a relative one is resolved against the current directory.
    if (QFileInfo::exists(target)) return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    return false;
}

// Built on first use, so it is ready even during static initialisation.
TShellOpenHandler& Handler() {
    static TShellOpenHandler handler;
    return handler;
}
}  // namespace

bool ShellOpen(const std::string& ATarget) {
    if (ATarget.empty()) return false;
    return Handler() ? Handler()(ATarget) : DesktopOpen(ATarget);
}

TShellOpenHandler SetShellOpenHandler(TShellOpenHandler AHandler) {
    TShellOpenHandler previous = std::move(Handler());
    Handler() = std::move(AHandler);
    return previous;
}
