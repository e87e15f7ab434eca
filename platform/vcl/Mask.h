// Masked edits: an edit whose text follows an edit mask (empty mask: any text).
#pragma once

#include "vcl/StdCtrls.h"

// The mask uses the classic characters: 0 digit, 9 optional digit, L letter, l optional letter,
// A letter or digit, a optional letter or digit, C any character, c optional character, # optional
// digit or sign, > upper case, < lower case, \ literal; "mask;1;_" keeps literals and names the
// blank character.
class TCustomMaskEdit : public TCustomEdit {
    KIVO_CLASS(TCustomMaskEdit, TCustomEdit)
public:
    explicit TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& AValue);
    // The text the mask accepts is complete (every required position filled).
    bool IsMasked() const { return !FEditMask.empty(); }
    bool ValidText() const;

private:
    std::string FEditMask;
};

class TMaskEdit : public TCustomMaskEdit {
    KIVO_CLASS(TMaskEdit, TCustomMaskEdit)
public:
    explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};

// The Qt input mask for a classic edit mask (exposed for tests).
std::string EditMaskToInputMask(const std::string& AEditMask);
