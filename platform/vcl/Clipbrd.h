// The clipboard, through a replaceable backend so that tests never touch the desktop's.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rtl/Classes.h"
#include "rtl/Streams.h"

// Where clipboard text and images go; the default is the desktop clipboard. Images travel as
// encoded image data (PNG); an empty value means no image.
struct TClipboardBackend {
    std::function<std::string()> GetText;
    std::function<void(const std::string&)> SetText;
    std::function<TBytes()> GetImage = {};
    std::function<void(const TBytes&)> SetImage = {};
};

class TClipboard : public TPersistent {
    KIVO_CLASS(TClipboard, TPersistent)
public:
    TClipboard();
    std::string AsText() const;
    void SetAsText(const std::string& AValue);
    bool HasText() const { return !AsText().empty(); }
    void Clear() { SetAsText({}); }
    // The clipboard's image as PNG data (empty when it holds none).
    TBytes AsImage() const;
    // Puts an image (any encoded format the platform reads) on the clipboard; empty data or data
    // that is not an image clears the clipboard's image.
    void SetAsImage(const TBytes& AEncoded);
    bool HasImage() const { return !AsImage().empty(); }

    // Replaces the backend (an empty one restores the desktop's; one without image functions keeps
    // images on the desktop's); returns the one in place.
    TClipboardBackend SetBackend(TClipboardBackend ABackend);

private:
    TClipboardBackend FBackend;
};

// The process-wide clipboard object, created on first use.
TClipboard* Clipboard();
