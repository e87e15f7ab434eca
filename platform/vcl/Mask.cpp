#include "vcl/Mask.h"

#include <QLineEdit>

#include "vcl/QtBridge.h"

KIVO_BEGIN_CLASS(TCustomMaskEdit, "Vcl.Mask")
    KIVO_PROP(EditMask);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TMaskEdit, "Vcl.Mask")

std::string EditMaskToInputMask(const std::string& AEditMask) {
    if (AEditMask.empty()) return {};
    // "mask;save-literals;blank": the first field is the mask, the last the blank character.
    std::string mask = AEditMask;
    std::string blank = "_";
    const size_t first = mask.find(';');
    if (first != std::string::npos) {
        const std::string rest = mask.substr(first + 1);
        mask = mask.substr(0, first);
        const size_t second = rest.find(';');
        if (second != std::string::npos && second + 1 < rest.size()) blank = rest.substr(second + 1, 1);
    }
    std::string out;
    for (size_t i = 0; i < mask.size(); ++i) {
        const char ch = mask[i];
        switch (ch) {
            case '0': out += '9'; break;   // required digit
            case '9': out += '0'; break;   // optional digit
            case 'L': out += 'A'; break;
            case 'l': out += 'a'; break;
            case 'A': out += 'N'; break;
            case 'a': out += 'n'; break;
            case 'C': out += 'X'; break;
            case 'c': out += 'x'; break;
            case '#': out += '#'; break;
            case '!': break;  // a directive about blanks, no position of its own
            case '>': out += '>'; break;
            case '<': out += '<'; break;
            case '\\':
                if (i + 1 < mask.size()) out += std::string("\\") + mask[++i];
                break;
            default:
                // Qt gives these letters a meaning of their own: escape them to keep them literal.
                if (std::string_view("AaNnXx90Dd#HhBb><{}[]").find(ch) != std::string_view::npos) out += '\\';
                out += ch;
        }
    }
    return out + ";" + blank;
}

void TCustomMaskEdit::SetEditMask(const std::string& AValue) {
    FEditMask = AValue;
    Edit()->setInputMask(QStr(EditMaskToInputMask(AValue)));
}

bool TCustomMaskEdit::ValidText() const { return !IsMasked() || Edit()->hasAcceptableInput(); }
