/*
 * Puts edit types and an undo history on a QLineEdit. A validator limits typing, while SetText
 * checks text from code itself. The textChanged signal records the last two texts, from which
 * textEdited finds the text before a run of typing and pushes it to the undo manager. FTyping is
 * true during such a run; setting a new text, undo, redo and the end of editing clear it.
 */
#include "fnc/TMSFNCEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "fnc/TMSFNCUndo.h"
#include "vcl/QtBridge.h"

KIVO_BEGIN_CLASS(TTMSFNCEdit, "VCL.TMSFNCEdit")
    c.Default("TabStop", true);
    KIVO_PROP(EditType).Default(etString);
    KIVO_PROP(ReadOnly).Default(false);
    KIVO_PROP(Text);
    KIVO_PROP(TextHint);
    KIVO_PROP_FIELD(OnChange);
KIVO_END_CLASS

namespace {
// The digits are optional in these patterns, so that a number can be typed from left to right: "-"
// and "1e" pass for a float although they are not numbers yet. A null pattern means that any text
// is accepted.
const char* Pattern(TTMSFNCEditType AType) {
    switch (AType) {
        case etNumeric: return "[-+]?[0-9]*";
        case etFloat: return "[-+]?[0-9]*([.][0-9]*)?([eE][-+]?[0-9]*)?";
        case etHex: return "[0-9A-Fa-f]*";
        default: return nullptr;
    }
}
}  // namespace

TTMSFNCEdit::TTMSFNCEdit(TComponent* AOwner) : TTMSFNCCustomControl(AOwner, new QLineEdit) {
    FControlStyle.Exclude(csSetCaption);
    // The manager restores a text through PutText and not SetText, which would push a new step
    // during an undo.
    FUndoManager = std::make_unique<TTMSFNCUndoManager>([this] { return Text(); }, [this](const std::string& AState) { PutText(AState); });
    QObject::connect(Edit(), &QLineEdit::textChanged, Widget(), [this](const QString& AText) {
        FPreviousText = FLastText;
        FLastText = StdStr(AText);
        Dispatch([this] {
            if (!IsLoading()) OnChange(this);
        });
    });
    // The text before the user's edit: FLastText until textChanged has followed it.
    QObject::connect(Edit(), &QLineEdit::textEdited, Widget(), [this](const QString& AText) {
        // When "ab" becomes "abc" and textChanged has already run, FLastText is "abc" and
        // FPreviousText is "ab"; otherwise FLastText is still "ab". Both ways give "ab".
        const std::string before = StdStr(AText) == FLastText ? FPreviousText : FLastText;
        Dispatch([this, before] {
            if (!FTyping) {
                FUndoManager->PushState("Typing", before);
                FTyping = true;
            }
            // The other types need no correction after typing, since their validator or the lack
            // of one settles it.
            if (FEditType == etUppercase || FEditType == etLowercase) ApplyEditType();
        });
    });
    QObject::connect(Edit(), &QLineEdit::editingFinished, Widget(), [this] { FTyping = false; });
    SetTabStop(true);
    SetBounds(0, 0, 100, 24);
}

TTMSFNCEdit::~TTMSFNCEdit() = default;

QLineEdit* TTMSFNCEdit::Edit() const { return static_cast<QLineEdit*>(Widget()); }

std::string TTMSFNCEdit::Text() const { return StdStr(Edit()->text()); }

bool TTMSFNCEdit::IsValidText(const std::string& AText) const {
    const char* pattern = Pattern(FEditType);
    if (!pattern) return true;
    const QRegularExpression re(QString("^(?:%1)$").arg(pattern));
    return re.match(QStr(AText)).hasMatch();
}

void TTMSFNCEdit::SetText(const std::string& AValue) {
    std::string value = AValue;
    if (FEditType == etUppercase) value = UpperCase(value);
    if (FEditType == etLowercase) value = LowerCase(value);
    // The check follows the change of case. It is needed because QLineEdit does not refuse text
    // set by code, even with a validator.
    if (!IsValidText(value))
        throw EConvertError("'" + AValue + "' is not valid text for " + (Name().empty() ? ClassName() : Name()));
    if (value == Text()) return;
    FTyping = false;
    // The step is pushed while Text still returns the old text.
    if (!IsLoading()) FUndoManager->PushState("Set Text");
    PutText(value);
}

void TTMSFNCEdit::PutText(const std::string& AValue) {
    Edit()->setText(QStr(AValue));
    Edit()->setCursorPosition(0);
}

void TTMSFNCEdit::SetEditType(TTMSFNCEditType AValue) {
    FEditType = AValue;
    ApplyEditType();
}

void TTMSFNCEdit::ApplyEditType() {
    const char* pattern = Pattern(FEditType);
    Edit()->setValidator(pattern ? new QRegularExpressionValidator(QRegularExpression(pattern), Edit()) : nullptr);
    const std::string text = Text();
    std::string cased = FEditType == etUppercase ? UpperCase(text) : FEditType == etLowercase ? LowerCase(text) : text;
    if (cased != text) {
        // setText moves the cursor to the end, which would disturb typing in the middle of the
        // text. It does not emit textEdited, so this correction does not call itself again.
        const int cursor = Edit()->cursorPosition();
        Edit()->setText(QStr(cased));
        Edit()->setCursorPosition(cursor);
    }
}

void TTMSFNCEdit::SetReadOnly(bool AValue) {
    FReadOnly = AValue;
    Edit()->setReadOnly(AValue);
}

void TTMSFNCEdit::SetTextHint(const std::string& AValue) {
    FTextHint = AValue;
    Edit()->setPlaceholderText(QStr(AValue));
}

int64_t TTMSFNCEdit::IntValue() const {
    int64_t v = 0;
    // Text that passes the numeric pattern can still fail here: a lone "-" gives 0.
    return TryStrToInt64(Trim(Text()), v) ? v : 0;
}

double TTMSFNCEdit::FloatValue() const {
    double v = 0;
    return TryStrToFloatInvariant(Trim(Text()), v) ? v : 0;
}

void TTMSFNCEdit::Undo() {
    FTyping = false;
    FUndoManager->Undo();
}

void TTMSFNCEdit::Redo() {
    FTyping = false;
    FUndoManager->Redo();
}

bool TTMSFNCEdit::WidgetEvent(QEvent* AEvent) {
    // Our history takes the undo keys from the editor's own, so that Ctrl+Z and the undo manager agree.
    if (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        const bool undo = key->matches(QKeySequence::Undo), redo = key->matches(QKeySequence::Redo);
        if (undo || redo) {
            // Accepting ShortcutOverride makes Qt deliver the key as a key press and not as a
            // shortcut. The undo or redo waits for that press, so it runs once.
            if (AEvent->type() == QEvent::KeyPress) {
                if (undo) Undo();
                else Redo();
            }
            AEvent->accept();
            return true;
        }
    }
    return TTMSFNCCustomControl::WidgetEvent(AEvent);
}
