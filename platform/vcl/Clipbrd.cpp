/*
 * Passes clipboard text and images through a set of four functions, which use Qt's clipboard
 * unless SetBackend replaces them. Images cross as encoded bytes: PNG when read from the desktop,
 * any format QImage can decode when written to it.
 */
#include "vcl/Clipbrd.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "vcl/QtBridge.h"

namespace {
TBytes DesktopImage() {
    if (!QGuiApplication::instance()) return {};
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return TBytes(png.begin(), png.end());
}

void SetDesktopImage(const TBytes& AEncoded) {
    if (!QGuiApplication::instance()) return;
    // QImage detects the format from the data. Empty or undecodable bytes both give a null image.
    // Either branch below replaces the whole desktop clipboard, so text held there goes too.
    const QImage image = QImage::fromData(AEncoded.data(), static_cast<int>(AEncoded.size()));
    if (image.isNull())
        QGuiApplication::clipboard()->clear();
    else
        QGuiApplication::clipboard()->setImage(image);
}

TClipboardBackend DesktopClipboard() {
    // The application object is looked up on each call, so a TClipboard may be created before it
    // exists.
    return {[] { return QGuiApplication::instance() ? StdStr(QGuiApplication::clipboard()->text()) : std::string(); },
            [](const std::string& AText) {
                if (QGuiApplication::instance()) QGuiApplication::clipboard()->setText(QStr(AText));
            },
            DesktopImage, SetDesktopImage};
}
}  // namespace

KIVO_BEGIN_CLASS(TClipboard, "Vcl.Clipbrd")
    KIVO_PROP(AsText);
KIVO_END_CLASS

TClipboard::TClipboard() : FBackend(DesktopClipboard()) {}

std::string TClipboard::AsText() const { return FBackend.GetText(); }

void TClipboard::SetAsText(const std::string& AValue) { FBackend.SetText(AValue); }

TBytes TClipboard::AsImage() const { return FBackend.GetImage(); }

void TClipboard::SetAsImage(const TBytes& AEncoded) { FBackend.SetImage(AEncoded); }

TClipboardBackend TClipboard::SetBackend(TClipboardBackend ABackend) {
    TClipboardBackend previous = std::move(FBackend);
    // Both text functions are required. A backend with only GetText is dropped whole, its image
    // functions included.
    FBackend = ABackend.GetText && ABackend.SetText ? std::move(ABackend) : DesktopClipboard();
    // The image functions are replaced as a pair; otherwise images could be written to one place
    // and read from another.
    if (!FBackend.GetImage || !FBackend.SetImage) {
        FBackend.GetImage = DesktopImage;
        FBackend.SetImage = SetDesktopImage;
    }
    return previous;
}

TClipboard* Clipboard() {
    static TClipboard* clipboard = new TClipboard;  // lives to the end of the process, like the desktop's
    return clipboard;
}
