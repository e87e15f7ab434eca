// The clipboard, through a replaceable backend so that tests never touch the desktop's.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rtl/Classes.h"

// Where clipboard text goes; the default is the desktop clipboard.
struct TClipboardBackend {
    std::function<std::string()> GetText;
    std::function<void(const std::string&)> SetText;
};

class TClipboard : public TPersistent {
    KIVO_CLASS(TClipboard, TPersistent)
public:
    TClipboard();
    std::string AsText() const;
    void SetAsText(const std::string& AValue);
    bool HasText() const { return !AsText().empty(); }
    void Clear() { SetAsText({}); }

    // Replaces the backend (an empty one restores the desktop's); returns the one in place.
    TClipboardBackend SetBackend(TClipboardBackend ABackend);

private:
    TClipboardBackend FBackend;
};

// The process-wide clipboard object, created on first use.
TClipboard* Clipboard();
