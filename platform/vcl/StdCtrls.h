// Standard controls: labels, edits, memos, buttons, check boxes and list boxes.
#pragma once

#include <memory>
#include <string>

#include "rtl/StringList.h"
#include "vcl/Controls.h"

// Presents Qt widgets as component-style controls; the Qt types are only forward-declared because
// the header handles them as pointers. The TCustom classes hold the behaviour, and short
// descendants such as TLabel and TMemo just forward the owner. The memo and the list box each own
// a TStrings adapter that points back to its control, so callers edit lines or items through the
// adapter while the content stays in the widget. Labels and edits report automatic sizing as off
// while their form is being read.
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QListWidget;

KIVO_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
KIVO_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
KIVO_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
KIVO_ENUM(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
KIVO_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw)

// -- Labels -----------------------------------------------------------------------------------------

// Static text. With AutoSize (the default) the label takes the size of its caption; "&" marks an
// accelerator and "&&" shows an ampersand while ShowAccelChar is set.
class TCustomLabel : public TGraphicControl {
    KIVO_CLASS(TCustomLabel, TGraphicControl)
public:
    explicit TCustomLabel(TComponent* AOwner);

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AValue);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment AValue);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout AValue);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool AValue);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool AValue);
    // With this set, the caption "&Save && Close" is shown as "Save & Close": the single mark goes
    // and the pair becomes one ampersand.
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool AValue);
    // The caption as shown (accelerator marks removed).
    std::string DisplayText() const;

protected:
    void TextChanged() override;
    void AdjustSize() override;
    // Answers false while the form is being read, even with FAutoSize true, so half-read
    // properties do not count as a reason to resize.
    bool AutoSizeEnabled() const override { return FAutoSize && !IsLoading(); }
    // FTransparent starts true, so a new label leaves its background unfilled until
    // SetTransparent(false) is called.
    bool FillsBackground() const override { return !FTransparent; }

private:
    QLabel* Label() const;
    void ApplyAlignment();
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    bool FTransparent = true;
    bool FShowAccelChar = true;
};

class TLabel : public TCustomLabel {
    KIVO_CLASS(TLabel, TCustomLabel)
public:
    explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// -- Edits ------------------------------------------------------------------------------------------

// A single-line text editor. OnChange follows every change of the text, by the user or by code.
// Selection positions count UTF-16 code units.
class TCustomEdit : public TWinControl {
    KIVO_CLASS(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent* AOwner);

    std::string Text() const override;
    void SetText(const std::string& AValue) override;
    int MaxLength() const { return FMaxLength; }
    // This setter and the others down to SetAlignment are not virtual, and TCustomMemo does not
    // redeclare them. One body therefore serves both line edits and memos, and a change to it
    // reaches both.
    void SetMaxLength(int AValue);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue);
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char AValue);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase AValue);
    const std::string& TextHint() const { return FTextHint; }
    void SetTextHint(const std::string& AValue);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AValue);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle AValue);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment AValue);

    // The selection members are virtual because a memo counts positions differently and overrides
    // each of them. A character outside the Basic Multilingual Plane takes two code units, so in a
    // text of one emoji followed by x, the x is at position 2.
    virtual int SelStart() const;
    virtual void SetSelStart(int AValue);
    virtual int SelLength() const;
    virtual void SetSelLength(int AValue);
    virtual std::string SelText() const;
    virtual void SetSelText(const std::string& AValue);
    void SelectAll();
    // Goes through the virtual SetText, so on a memo this runs the memo's own version and needs no
    // override there.
    void Clear() { SetText({}); }

    TNotifyEvent OnChange;

protected:
    // For descendants that bring their own widget instead of the one the public constructor sets
    // up.
    TCustomEdit(TComponent* AOwner, QWidget* AWidget);
    virtual void Change();
    void AdjustSize() override;
    // TCustomMemo inherits this answer, but its AdjustSize is empty, so AutoSize does not fit a
    // memo to its text.
    bool AutoSizeEnabled() const override { return FAutoSize && !IsLoading(); }
    bool FillsBackground() const override { return false; }
    void ColorChanged() override;
    // QPlainTextEdit does not derive from QLineEdit, so code that also runs for memos cannot count
    // on this accessor for their widget.
    QLineEdit* Edit() const;

private:
    int FMaxLength = 0;
    bool FReadOnly = false;
    char FPasswordChar = 0;
    TEditCharCase FCharCase = ecNormal;
    std::string FTextHint;
    bool FAutoSize = true;
    TBorderStyle FBorderStyle = bsSingle;
    TAlignment FAlignment = taLeftJustify;
};

class TEdit : public TCustomEdit {
    KIVO_CLASS(TEdit, TCustomEdit)
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// -- Memos ------------------------------------------------------------------------------------------

class TCustomMemo;

// The lines of a memo, kept in its editor.
class TMemoStrings : public TStrings {
    KIVO_CLASS(TMemoStrings, TStrings)
public:
    // Only stores the pointer, so the adapter can be built while the memo itself is still under
    // construction.
    explicit TMemoStrings(TCustomMemo* AMemo) : FMemo(AMemo) {}
    int Count() const override;
    std::string Get(int AIndex) const override;
    void Put(int AIndex, const std::string& AValue) override;
    void Insert(int AIndex, const std::string& AValue) override;
    void Delete(int AIndex) override;
    void Clear() override;
    // The memo's text as it stands, with LineBreak between lines.
    std::string Text() const override;
    void SetText(std::string_view AText) override;

protected:
    void SetUpdateState(bool AUpdating) override;

private:
    // Not owned. The memo owns this object through FLines, so the pointer stays valid for the
    // adapter's normal lifetime.
    TCustomMemo* FMemo;
};

// A multi-line text editor. Text separates lines with CR LF, and selection positions count a line
// break as two characters, as the classic memo does.
class TCustomMemo : public TCustomEdit {
    KIVO_CLASS(TCustomMemo, TCustomEdit)
public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;

    // The memo keeps ownership, so callers must not delete the result or hold it beyond the memo's
    // life.
    TStrings* Lines() const { return FLines.get(); }
    // Assigns into the existing adapter instead of replacing it, so a pointer obtained earlier
    // from Lines() stays valid and AValue remains the caller's.
    void SetLines(TStrings* AValue) { FLines->Assign(AValue); }
    std::string Text() const override;
    void SetText(const std::string& AValue) override;
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle AValue);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool AValue);
    bool WantReturns() const { return FWantReturns; }
    // Only records the choice; nothing is sent to the widget here, so the flag matters when it is
    // next read.
    void SetWantReturns(bool AValue) { FWantReturns = AValue; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool AValue);

    int SelStart() const override;
    void SetSelStart(int AValue) override;
    int SelLength() const override;
    void SetSelLength(int AValue) override;
    std::string SelText() const override;
    void SetSelText(const std::string& AValue) override;

    QPlainTextEdit* Editor() const;  // platform only

protected:
    // Deliberately empty: it keeps the single-line sizing of TCustomEdit from being applied to a
    // multi-line editor.
    void AdjustSize() override {}
    void ColorChanged() override;

private:
    // QPlainTextEdit counts a line break as one position, while the memo's public positions count
    // two. With the lines "ab" and "cd", the c is at 3 in the editor and at 4 for callers.
    int ToClassic(int APosition) const;
    // The opposite direction: 4 in that same text maps back to 3. Position 3 falls between CR and
    // LF and has no exact counterpart in the editor.
    int FromClassic(int APosition) const;
    // Destroyed before the TCustomEdit part of the object, so base class destructors must not
    // reach for Lines().
    std::unique_ptr<TMemoStrings> FLines;
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
};

class TMemo : public TCustomMemo {
    KIVO_CLASS(TMemo, TCustomMemo)
public:
    explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

// -- Buttons and check boxes ------------------------------------------------------------------------

class TButtonControl : public TWinControl {
    KIVO_CLASS(TButtonControl, TWinControl)
protected:
    TButtonControl(TComponent* AOwner, QWidget* AWidget);
    // TButton and TCustomCheckBox both inherit this answer, as neither overrides it.
    bool ClicksFromMouse() const override { return false; }
};

// A push button; a click (mouse or keyboard) raises OnClick and sets the form's ModalResult.
class TButton : public TButtonControl {
    KIVO_CLASS(TButton, TButtonControl)
public:
    explicit TButton(TComponent* AOwner);
    bool Default() const { return FDefault; }
    void SetDefault(bool AValue);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool AValue) { FCancel = AValue; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int AValue) { FModalResult = AValue; }
    void Click() override;

protected:
    void TextChanged() override;

private:
    QPushButton* Button() const;
    bool FDefault = false;
    bool FCancel = false;
    int FModalResult = 0;
};

// A check box. Changing Checked or State, by the user or by code, raises OnClick (not while the
// form is being read).
class TCustomCheckBox : public TButtonControl {
    KIVO_CLASS(TCustomCheckBox, TButtonControl)
public:
    explicit TCustomCheckBox(TComponent* AOwner);
    // A grayed box counts as not checked, so code that must tell grayed from unchecked has to read
    // State().
    bool Checked() const { return FState == cbChecked; }
    // Can only reach two of the three states. Copying Checked() back into a grayed box therefore
    // turns it into cbUnchecked.
    void SetChecked(bool AValue) { SetState(AValue ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState AValue);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool AValue);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment AValue);

protected:
    void TextChanged() override;

private:
    QCheckBox* Box() const;
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TAlignment FAlignment = taRightJustify;
    bool FSetting = false;
};

class TCheckBox : public TCustomCheckBox {
    KIVO_CLASS(TCheckBox, TCustomCheckBox)
public:
    explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// -- List boxes -------------------------------------------------------------------------------------

class TCustomListBox;

// The items of a list box, kept in its list widget (with an object per item).
class TListBoxStrings : public TStrings {
    KIVO_CLASS(TListBoxStrings, TStrings)
public:
    explicit TListBoxStrings(TCustomListBox* AListBox) : FListBox(AListBox) {}
    int Count() const override;
    std::string Get(int AIndex) const override;
    void Put(int AIndex, const std::string& AValue) override;
    TObject* GetObject(int AIndex) const override;
    void PutObject(int AIndex, TObject* AObject) override;
    // The returned index is the one to use afterwards: in a sorted list the new item need not be
    // the last.
    int AddObject(const std::string& AValue, TObject* AObject) override;  // sorted place when Sorted
    void Insert(int AIndex, const std::string& AValue) override;
    void Delete(int AIndex) override;
    void Clear() override;

private:
    void Check(int AIndex) const;
    // A back pointer without ownership; the list box owns this adapter through FItems.
    TCustomListBox* FListBox;
};

// A list of strings to choose from. A click that changes the selection raises OnClick; setting
// ItemIndex in code does not.
class TCustomListBox : public TWinControl {
    KIVO_CLASS(TCustomListBox, TWinControl)
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* AValue) { FItems->Assign(AValue); }
    // Dereferences FItems without a test, as do SetItems and Clear, so the adapter has to exist
    // before any of them is called.
    int Count() const { return FItems->Count(); }
    int ItemIndex() const;
    void SetItemIndex(int AValue);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int AValue);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool AValue);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool AValue);
    TListBoxStyle Style() const { return FStyle; }
    // Stores the style and nothing more; no repaint or item update is triggered from here.
    void SetStyle(TListBoxStyle AValue) { FStyle = AValue; }
    bool Selected(int AIndex) const;
    void SetSelected(int AIndex, bool AValue);
    int SelCount() const;
    void Clear() { FItems->Clear(); }

    QListWidget* List() const;  // platform only

protected:
    bool ClicksFromMouse() const override { return false; }
    bool FillsBackground() const override { return false; }
    void ColorChanged() override;

private:
    // Released before the TWinControl part is destroyed, so Items() must not be used from base
    // class destructors.
    std::unique_ptr<TListBoxStrings> FItems;
    int FItemHeight = 13;
    bool FMultiSelect = false;
    bool FSorted = false;
    TListBoxStyle FStyle = lbStandard;
    bool FSettingIndex = false;
};

class TListBox : public TCustomListBox {
    KIVO_CLASS(TListBox, TCustomListBox)
public:
    explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};
