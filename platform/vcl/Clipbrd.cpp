#include "vcl/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>

#include "vcl/QtBridge.h"

namespace {
TClipboardBackend DesktopClipboard() {
    return {[] { return QGuiApplication::instance() ? StdStr(QGuiApplication::clipboard()->text()) : std::string(); },
            [](const std::string& AText) {
                if (QGuiApplication::instance()) QGuiApplication::clipboard()->setText(QStr(AText));
            }};
}
}  // namespace

KIVO_BEGIN_CLASS(TClipboard, "Vcl.Clipbrd")
    KIVO_PROP(AsText);
KIVO_END_CLASS

TClipboard::TClipboard() : FBackend(DesktopClipboard()) {}

std::string TClipboard::AsText() const { return FBackend.GetText(); }

void TClipboard::SetAsText(const std::string& AValue) { FBackend.SetText(AValue); }

TClipboardBackend TClipboard::SetBackend(TClipboardBackend ABackend) {
    TClipboardBackend previous = std::move(FBackend);
    FBackend = ABackend.GetText && ABackend.SetText ? std::move(ABackend) : DesktopClipboard();
    return previous;
}

TClipboard* Clipboard() {
    static TClipboard* clipboard = new TClipboard;  // lives to the end of the process, like the desktop's
    return clipboard;
}
