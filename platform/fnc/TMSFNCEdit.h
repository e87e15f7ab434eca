// The pack's single-line edit. EditType limits what can be typed (numbers, upper case ...); a
// numeric edit refuses text that is not a number, also from code. The edit keeps an undo history
// of its text: each change made in code, and each run of typing, is one step (Ctrl+Z, Ctrl+Y).
#pragma once

#include <memory>

#include "fnc/TMSFNCCustomControl.h"

class QLineEdit;

KIVO_ENUM(TTMSFNCEditType, etString, etNumeric, etFloat, etUppercase, etLowercase, etHex)

class TTMSFNCEdit : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCEdit, TTMSFNCCustomControl)
public:
    explicit TTMSFNCEdit(TComponent* AOwner);
    ~TTMSFNCEdit() override;

    std::string Text() const override;
    // Raises EConvertError for text the edit type does not accept.
    void SetText(const std::string& AValue) override;
    TTMSFNCEditType EditType() const { return FEditType; }
    void SetEditType(TTMSFNCEditType AValue);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue);
    const std::string& TextHint() const { return FTextHint; }
    void SetTextHint(const std::string& AValue);
    // The text as a number (0 when it is not one).
    int64_t IntValue() const;
    double FloatValue() const;
    // Whether AText is acceptable for the edit type.
    bool IsValidText(const std::string& AText) const;

    TTMSFNCUndoManager* UndoManager() const override { return FUndoManager.get(); }
    void Undo();
    void Redo();

    TNotifyEvent OnChange;

    bool WidgetEvent(QEvent* AEvent) override;

private:
    QLineEdit* Edit() const;
    void ApplyEditType();
    void PutText(const std::string& AValue);
    std::unique_ptr<TTMSFNCUndoManager> FUndoManager;
    TTMSFNCEditType FEditType = etString;
    bool FReadOnly = false;
    std::string FTextHint;
    bool FTyping = false;  // a run of typing is recorded as one step
    std::string FLastText;
    std::string FPreviousText;
};
