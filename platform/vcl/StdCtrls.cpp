// Index: [SECTION] TCustomLabel  [SECTION] TCustomEdit  [SECTION] TMemoStrings, TCustomMemo
// [SECTION] TButton  [SECTION] TCustomCheckBox  [SECTION] TListBoxStrings, TCustomListBox
#include "vcl/StdCtrls.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/ActnList.h"
#include "vcl/QtBridge.h"

namespace {
// Shared by the label and the edit; a value other than centre or right falls back to left.
Qt::Alignment HorizontalFlag(TAlignment A) {
    return A == taCenter ? Qt::AlignHCenter : A == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
}

// Line breaks of the classic text form (CR LF, or a lone CR or LF) to the editor's LF.
QString ToEditorText(std::string_view AText) {
    // UTF-8 may be scanned byte by byte here, since CR and LF never occur inside a multi-byte
    // character. A CR takes at most one LF with it: "a\r\n\r\nb" becomes "a\n\nb", so empty lines
    // survive.
    std::string s;
    s.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] == '\r') {
            s += '\n';
            if (i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
        } else {
            s += AText[i];
        }
    }
    return QString::fromStdString(s);
}

// The way back from the editor's LF. Lone CRs and LFs that ToEditorText folded return as
// ALineBreak too, so a text with mixed breaks comes back with uniform ones.
std::string FromEditorText(const QString& AText, const std::string& ALineBreak = "\r\n") {
    std::string s = AText.toStdString();
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        if (ch == '\n')
            out += ALineBreak;
        else
            out += ch;
    }
    return out;
}
}  // namespace

// [SECTION] TCustomLabel

KIVO_BEGIN_CLASS(TCustomLabel, "Vcl.StdCtrls")
    KIVO_PROP(Alignment).Default(taLeftJustify);
    KIVO_PROP(AutoSize).Default(true);
    KIVO_PROP(Caption);
    // With ParentColor on, the colour follows the parent, so it is left out of form texts; only a
    // label with a colour of its own stores it.
    KIVO_PROP(Color).StoredIf<ThisClass>([](const ThisClass& o) { return !o.ParentColor(); });
    KIVO_PROP(Layout).Default(tlTop);
    KIVO_PROP(ParentColor).Default(true);
    KIVO_PROP(ShowAccelChar).Default(true);
    KIVO_PROP(Transparent).Default(true);
    KIVO_PROP(WordWrap).Default(false);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TLabel, "Vcl.StdCtrls")

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner, new QLabel) {
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
    // Qt would otherwise guess the format, and a caption that looks like HTML would be rendered as
    // markup instead of shown as typed.
    Label()->setTextFormat(Qt::PlainText);
    ApplyAlignment();
    ApplyColors();
}

// The cast needs no check because the constructor hands a QLabel to the base class.
QLabel* TCustomLabel::Label() const { return static_cast<QLabel*>(Widget()); }

// Drops the accelerator markers: a single & disappears, a doubled one stands for a literal &.
// "&Save && quit" gives "Save & quit", and a lone & at the end is dropped. With ShowAccelChar off
// the caption is shown unchanged.
std::string TCustomLabel::DisplayText() const {
    if (!FShowAccelChar) return Caption();
    std::string out;
    const std::string& s = Caption();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

// Only the widget gets the stripped text; Caption() keeps its markers, so switching ShowAccelChar
// can derive the display text again.
void TCustomLabel::TextChanged() {
    Label()->setText(QStr(DisplayText()));
    TGraphicControl::TextChanged();
}

// Does nothing while the form is loading or the label is being destroyed. Measures DisplayText,
// not Caption, so that accelerator markers take up no room.
void TCustomLabel::AdjustSize() {
    if (IsLoading() || IsDestroying()) return;
    const QFontMetrics fm(Label()->font());
    const QString text = QStr(DisplayText());
    if (FWordWrap) {
        // With word wrap the width is given and only the height is computed. The tall rectangle
        // keeps height from limiting the layout, the width is at least 1 for a label of no width,
        // and an empty text still gets the height of one line.
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, Width()), 100000), Qt::TextWordWrap, text);
        SetBounds(Left(), Top(), Width(), std::max(r.height(), fm.height()));
        return;
    }
    // Example for a right-justified label: Left 100, Width 65 and a text 40 pixels wide give a new
    // Left of 125, so the right edge stays at 165.
    const int w = fm.horizontalAdvance(text);
    // Right-justified labels keep their right edge where it was.
    const int left = FAlignment == taRightJustify ? Left() + Width() - w : Left();
    SetBounds(left, Top(), w, fm.height());
}

// Qt takes both directions in one flag set, so a change of Alignment or of Layout must reapply the
// two together; applying one alone would reset the other.
void TCustomLabel::ApplyAlignment() {
    const Qt::Alignment v = FLayout == tlCenter ? Qt::AlignVCenter : FLayout == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    Label()->setAlignment(HorizontalFlag(FAlignment) | v);
    Label()->setWordWrap(FWordWrap);
}

// Switching it on measures at once; switching it off leaves the label at its present size.
void TCustomLabel::SetAutoSize(bool AValue) {
    if (FAutoSize == AValue) return;
    FAutoSize = AValue;
    if (AutoSizeEnabled()) AdjustSize();
}

void TCustomLabel::SetAlignment(TAlignment AValue) {
    FAlignment = AValue;
    ApplyAlignment();
}

void TCustomLabel::SetLayout(TTextLayout AValue) {
    FLayout = AValue;
    ApplyAlignment();
}

// The wrap mode decides which dimension AdjustSize computes, so the widget is updated and then the
// label is measured again.
void TCustomLabel::SetWordWrap(bool AValue) {
    if (FWordWrap == AValue) return;
    FWordWrap = AValue;
    ApplyAlignment();
    if (AutoSizeEnabled()) AdjustSize();
}

void TCustomLabel::SetTransparent(bool AValue) {
    FTransparent = AValue;
    ApplyColors();
}

// The display text depends on this flag, so it is rebuilt through TextChanged although the caption
// itself is the same.
void TCustomLabel::SetShowAccelChar(bool AValue) {
    FShowAccelChar = AValue;
    TextChanged();
}

// [SECTION] TCustomEdit

KIVO_BEGIN_CLASS(TCustomEdit, "Vcl.StdCtrls")
    c.Default("TabStop", true);
    KIVO_PROP(Alignment).Default(taLeftJustify);
    KIVO_PROP(AutoSize).Default(true);
    KIVO_PROP(BorderStyle).Default(bsSingle).Type(BorderStyleTypeInfo());
    KIVO_PROP(CharCase).Default(ecNormal);
    // Color and ParentColor differ from the label's defaults because the constructor gives the
    // edit clWindow as its own colour. The values here and in the constructor must change
    // together.
    KIVO_PROP(Color).Default(clWindow);
    KIVO_PROP(MaxLength).Default(0);
    KIVO_PROP(ParentColor).Default(false);
    KIVO_PROP(PasswordChar).Default(0);
    KIVO_PROP(ReadOnly).Default(false);
    KIVO_PROP(Text);
    KIVO_PROP(TextHint);
    KIVO_PROP_FIELD(OnChange);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TEdit, "Vcl.StdCtrls")

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomEdit(AOwner, new QLineEdit) {
    // Connected here and not in the shared constructor, because a memo passes another widget class
    // and connects its own textChanged signal. Typing and text set in code both arrive at Change
    // this way.
    QObject::connect(Edit(), &QLineEdit::textChanged, Widget(), [this] { Dispatch([this] { Change(); }); });
    SetBounds(0, 0, 121, 21);
}

// Shared by the single-line edit and the memo. It may touch only what both widgets have, since
// Edit() is null when the widget is not a QLineEdit.
TCustomEdit::TCustomEdit(TComponent* AOwner, QWidget* AWidget) : TWinControl(AOwner, AWidget) {
    FControlStyle.Exclude(csSetCaption);
    SetTabStop(true);
    SetParentBackground(false);
    SetColor(clWindow);
}

// A checked cast: null for a memo. The setters below rely on this and apply a value to whichever
// of the two widget classes is present.
QLineEdit* TCustomEdit::Edit() const { return qobject_cast<QLineEdit*>(Widget()); }

std::string TCustomEdit::Text() const { return Edit() ? StdStr(Edit()->text()) : TWinControl::Text(); }

// Setting an equal text is skipped, so the caret and selection stay where the user left them and
// no change is reported.
void TCustomEdit::SetText(const std::string& AValue) {
    if (QLineEdit* e = Edit()) {
        if (StdStr(e->text()) != AValue) {
            e->setText(QStr(AValue));
            e->setCursorPosition(0);  // text set in code shows from its start
        }
        return;
    }
    TWinControl::SetText(AValue);
}

// Values read from a form text also change the widget; they must not look like edits, so OnChange
// stays quiet while loading.
void TCustomEdit::Change() {
    if (!IsLoading()) OnChange(this);
}

void TCustomEdit::SetMaxLength(int AValue) {
    // Zero means no limit, and negative values are treated as zero. QLineEdit would take 0
    // literally and accept no text, so its own default limit of 32767 is passed instead.
    FMaxLength = std::max(0, AValue);
    if (QLineEdit* e = Edit()) e->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

void TCustomEdit::SetReadOnly(bool AValue) {
    FReadOnly = AValue;
    if (QLineEdit* e = Edit()) e->setReadOnly(AValue);
    // A memo's widget is no QLineEdit, so Edit() is null there and this second cast reaches it;
    // for a single-line edit this line does nothing.
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) m->setReadOnly(AValue);
}

void TCustomEdit::SetPasswordChar(char AValue) {
    FPasswordChar = AValue;
    if (QLineEdit* e = Edit()) e->setEchoMode(AValue ? QLineEdit::Password : QLineEdit::Normal);
}

void TCustomEdit::SetCharCase(TEditCharCase AValue) {
    FCharCase = AValue;
    if (AValue == ecUpperCase) SetText(UpperCase(Text()));
    if (AValue == ecLowerCase) SetText(LowerCase(Text()));
}

void TCustomEdit::SetTextHint(const std::string& AValue) {
    FTextHint = AValue;
    if (QLineEdit* e = Edit()) e->setPlaceholderText(QStr(AValue));
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) m->setPlaceholderText(QStr(AValue));
}

void TCustomEdit::SetAutoSize(bool AValue) {
    FAutoSize = AValue;
    if (AutoSizeEnabled()) AdjustSize();
}

// The height depends on the font alone, not on the text: a font 13 pixels high gives 13 + 8 = 21.
// The width is left as it is.
void TCustomEdit::AdjustSize() {
    // One line of text plus the frame, like the classic edit (21 pixels for an 8-point font).
    const QFontMetrics fm(Widget()->font());
    SetHeight(fm.height() + 8);
}

void TCustomEdit::SetBorderStyle(TBorderStyle AValue) {
    FBorderStyle = AValue;
    if (QLineEdit* e = Edit()) e->setFrame(AValue != bsNone);
    // The two widgets switch their frame differently: QLineEdit has a flag, while the memo's
    // editor is a QFrame and takes a shape.
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) m->setFrameShape(AValue == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TCustomEdit::SetAlignment(TAlignment AValue) {
    FAlignment = AValue;
    // Qt replaces the whole flag set, so vertical centring has to be given again with each
    // horizontal alignment.
    if (QLineEdit* e = Edit()) e->setAlignment(HorizontalFlag(AValue) | Qt::AlignVCenter);
}

void TCustomEdit::ColorChanged() {
    TWinControl::ColorChanged();
    QPalette pal = Widget()->palette();
    // Qt paints the background of text entry widgets with the Base role, not with the Window role,
    // so the colour has to go there.
    pal.setColor(QPalette::Base, ToQColor(Color()));
    Widget()->setPalette(pal);
}

// With a selection the caret may stand at either end of it, so the start is asked for separately;
// without one, the caret position is the start. Positions count UTF-16 units of the QString, not
// bytes of the UTF-8 text.
int TCustomEdit::SelStart() const {
    const QLineEdit* e = Edit();
    if (!e) return 0;
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

// Moving the caret also drops the selection, so callers set SelStart first and SelLength after it.
void TCustomEdit::SetSelStart(int AValue) {
    if (QLineEdit* e = Edit()) e->setCursorPosition(std::clamp(AValue, 0, static_cast<int>(e->text().size())));
}

int TCustomEdit::SelLength() const {
    const QLineEdit* e = Edit();
    return e && e->hasSelectedText() ? e->selectionLength() : 0;
}

void TCustomEdit::SetSelLength(int AValue) {
    if (QLineEdit* e = Edit()) {
        const int start = SelStart();
        // The length is cut at the end of the text: in a text of 10 characters with start 7, a
        // length of 5 selects 3. Negative lengths select nothing.
        e->setSelection(start, std::clamp(AValue, 0, static_cast<int>(e->text().size()) - start));
    }
}

std::string TCustomEdit::SelText() const { return Edit() ? StdStr(Edit()->selectedText()) : std::string(); }

void TCustomEdit::SetSelText(const std::string& AValue) {
    // QLineEdit's insert replaces the selected text, or inserts at the caret when nothing is
    // selected.
    if (QLineEdit* e = Edit()) e->insert(QStr(AValue));
}

void TCustomEdit::SelectAll() {
    if (QLineEdit* e = Edit()) e->selectAll();
    if (auto* m = qobject_cast<QPlainTextEdit*>(Widget())) m->selectAll();
}

// [SECTION] TMemoStrings, TCustomMemo

KIVO_IMPLEMENT_CLASS(TMemoStrings, "Vcl.StdCtrls")

namespace {
// The document is the only store of the memo's lines: TMemoStrings keeps no copy, so user edits
// and changes through Lines see each other at once.
QTextDocument* DocumentOf(const TCustomMemo* AMemo) { return AMemo->Editor()->document(); }
}  // namespace

// A document has at least one block, even when empty. An empty memo therefore counts 0 lines,
// while "a\nb" and "a\nb\n" both count 2.
int TMemoStrings::Count() const {
    const QTextDocument* doc = DocumentOf(FMemo);
    const int blocks = doc->blockCount();
    // A final empty line (after the last line break) is no line of its own.
    return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

// Blocks are lines separated by breaks, not rows on the screen: a long line that is wrapped is
// still one entry.
std::string TMemoStrings::Get(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) Error("List index out of bounds (%d)", AIndex);
    return StdStr(DocumentOf(FMemo)->findBlockByNumber(AIndex).text());
}

void TMemoStrings::Put(int AIndex, const std::string& AValue) {
    if (AIndex < 0 || AIndex >= Count()) Error("List index out of bounds (%d)", AIndex);
    const QTextBlock block = DocumentOf(FMemo)->findBlockByNumber(AIndex);
    QTextCursor cursor(block);
    // The selection ends before the line break, so the line is replaced without joining it to the
    // next. A value that itself contains breaks becomes several lines.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(ToEditorText(AValue));
}

// AIndex may equal Count(), which appends. For "a\n" and index 1, the empty last block is found
// and the text becomes "a\nx\n"; for "a" there is no such block, and it becomes "a\nx".
void TMemoStrings::Insert(int AIndex, const std::string& AValue) {
    if (AIndex < 0 || AIndex > Count()) Error("List index out of bounds (%d)", AIndex);
    QTextDocument* doc = DocumentOf(FMemo);
    const QTextBlock block = doc->findBlockByNumber(AIndex);
    if (block.isValid()) {
        QTextCursor cursor(block);
        cursor.insertText(ToEditorText(AValue) + '\n');
    } else {
        // The last line has no break yet: the new line goes after a break at its end.
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText('\n' + ToEditorText(AValue));
    }
}

void TMemoStrings::Delete(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) Error("List index out of bounds (%d)", AIndex);
    QTextDocument* doc = DocumentOf(FMemo);
    const QTextBlock block = doc->findBlockByNumber(AIndex);
    QTextCursor cursor(block);
    // A line that has a successor is removed together with its own break, so the next line moves
    // up into its place.
    if (block.next().isValid()) {
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else if (block.previous().isValid()) {
        cursor.setPosition(block.previous().position() + block.previous().length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
        // A single line has no break on either side; only its text is removed, and the document
        // keeps its one empty block.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

void TMemoStrings::Clear() { FMemo->Editor()->clear(); }

// Uses the line break set for this list, whereas TCustomMemo::Text gives CR LF.
std::string TMemoStrings::Text() const { return FromEditorText(FMemo->Editor()->toPlainText(), LineBreak()); }

void TMemoStrings::SetText(std::string_view AText) { FMemo->Editor()->setPlainText(ToEditorText(AText)); }

// Holds back repainting during a batch of changes; the document itself changes immediately, so
// reads in between are current.
void TMemoStrings::SetUpdateState(bool AUpdating) { FMemo->Editor()->setUpdatesEnabled(!AUpdating); }

KIVO_BEGIN_CLASS(TCustomMemo, "Vcl.StdCtrls")
    c.Default("AutoSize", false);
    KIVO_PROP(Lines);
    KIVO_PROP(ScrollBars).Default(ssNone);
    // Lines holds the same content, so storing Text as well would write it twice.
    KIVO_PROP(Text).Stored(false);
    KIVO_PROP(WantReturns).Default(true);
    KIVO_PROP(WantTabs).Default(false);
    KIVO_PROP(WordWrap).Default(true);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TMemo, "Vcl.StdCtrls")

TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TCustomEdit(AOwner, new QPlainTextEdit), FLines(std::make_unique<TMemoStrings>(this)) {
    // The base constructor connected nothing for this widget class, so the memo reports its
    // changes to the same Change method here.
    QObject::connect(Editor(), &QPlainTextEdit::textChanged, Widget(), [this] { Dispatch([this] { Change(); }); });
    // In a scroll area, mouse events go to the viewport and not to the editor widget, so the
    // viewport has to be watched too.
    WatchWidget(Editor()->viewport());
    Editor()->setTabChangesFocus(true);
    Editor()->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetScrollBars(ssNone);
    // The inherited AdjustSize sets the height of a single line, which is of no use to a memo.
    SetAutoSize(false);
    SetBounds(0, 0, 185, 89);
    // While the base constructor ran, this class's override was not yet reachable, so the viewport
    // gets its colour only by this call.
    ColorChanged();
}

TCustomMemo::~TCustomMemo() = default;

QPlainTextEdit* TCustomMemo::Editor() const { return static_cast<QPlainTextEdit*>(Widget()); }

std::string TCustomMemo::Text() const { return FromEditorText(Editor()->toPlainText()); }

// Replaces the whole document, which also clears the undo history; the edits made by a cursor, as
// in TMemoStrings::Put, can be undone.
void TCustomMemo::SetText(const std::string& AValue) { Editor()->setPlainText(ToEditorText(AValue)); }

// The bars are fixed on or off by the style and do not come and go with the length of the text.
// Without bars the memo can still be scrolled with the caret.
void TCustomMemo::SetScrollBars(TScrollStyle AValue) {
    FScrollBars = AValue;
    const bool h = AValue == ssHorizontal || AValue == ssBoth;
    const bool v = AValue == ssVertical || AValue == ssBoth;
    Editor()->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    Editor()->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomMemo::SetWordWrap(bool AValue) {
    FWordWrap = AValue;
    Editor()->setLineWrapMode(AValue ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCustomMemo::SetWantTabs(bool AValue) {
    FWantTabs = AValue;
    // The Qt flag has the opposite sense: when it is on, Tab moves to the next control instead of
    // entering a tab character.
    Editor()->setTabChangesFocus(!AValue);
}

// The text is painted on the viewport, a widget with a palette of its own, so the colour is set on
// both.
void TCustomMemo::ColorChanged() {
    TCustomEdit::ColorChanged();
    QPalette pal = Editor()->viewport()->palette();
    pal.setColor(QPalette::Base, ToQColor(Color()));
    Editor()->viewport()->setPalette(pal);
}

// Qt counts a line break as one position, the classic text as two (CR LF), so each earlier line
// adds one. In "ab\ncd" the c is at 3 in the editor and at 3 + 1 = 4 in classic terms.
int TCustomMemo::ToClassic(int APosition) const {
    return APosition + Editor()->document()->findBlock(APosition).blockNumber();
}

// The inverse of ToClassic, found by walking the blocks. For "ab\ncd", classic 4 passes the first
// line (0 to 2) and maps to 3 in the second, while 3 lies between CR and LF and maps to 2.
// Negative positions become 0, and those past the end become the end of the last line.
int TCustomMemo::FromClassic(int APosition) const {
    APosition = std::max(0, APosition);
    const QTextDocument* doc = Editor()->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const int classicStart = b.position() + b.blockNumber();
        const int textLength = b.length() - 1;
        if (APosition <= classicStart + textLength || !b.next().isValid())
            return b.position() + std::min(APosition - classicStart, textLength);
        // A position inside the two-character break counts as the end of the line.
        if (APosition < classicStart + textLength + 2) return b.position() + textLength;
    }
    return 0;
}

int TCustomMemo::SelStart() const { return ToClassic(Editor()->textCursor().selectionStart()); }

void TCustomMemo::SetSelStart(int AValue) {
    QTextCursor cursor = Editor()->textCursor();
    cursor.setPosition(FromClassic(AValue));
    Editor()->setTextCursor(cursor);
}

// Both ends are converted before subtracting, so a break inside the selection counts as two:
// "b\nc" has a length of 4.
int TCustomMemo::SelLength() const {
    const QTextCursor cursor = Editor()->textCursor();
    return ToClassic(cursor.selectionEnd()) - ToClassic(cursor.selectionStart());
}

void TCustomMemo::SetSelLength(int AValue) {
    QTextCursor cursor = Editor()->textCursor();
    const int start = cursor.selectionStart();
    // Collapses the selection to its start; the next step then moves only the caret and leaves the
    // anchor there. The target is computed in classic positions, so a length from SelLength
    // selects the same range again.
    cursor.setPosition(start);
    cursor.setPosition(FromClassic(ToClassic(start) + std::max(0, AValue)), QTextCursor::KeepAnchor);
    Editor()->setTextCursor(cursor);
}

std::string TCustomMemo::SelText() const {
    QString s = Editor()->textCursor().selectedText();
    // A cursor returns selected text with Unicode paragraph separators in place of line feeds;
    // they must be turned into LF before FromEditorText can recognise them.
    s.replace(QChar::ParagraphSeparator, '\n');
    return FromEditorText(s);
}

void TCustomMemo::SetSelText(const std::string& AValue) { Editor()->textCursor().insertText(ToEditorText(AValue)); }

// [SECTION] TButton

KIVO_BEGIN_CLASS(TButtonControl, "Vcl.StdCtrls")
    c.Default("TabStop", true);
KIVO_END_CLASS

TButtonControl::TButtonControl(TComponent* AOwner, QWidget* AWidget) : TWinControl(AOwner, AWidget) {
    SetTabStop(true);
}

KIVO_BEGIN_CLASS(TButton, "Vcl.StdCtrls")
    KIVO_PROP(Action);
    KIVO_PROP(Cancel).Default(false);
    KIVO_PROP(Caption);
    KIVO_PROP(Default).Default(false);
    KIVO_PROP(ModalResult).Default(0);
KIVO_END_CLASS

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner, new QPushButton) {
    // The button's clicked signal covers mouse and keyboard alike, so Click has one entry for
    // both.
    QObject::connect(Button(), &QPushButton::clicked, Widget(), [this] { Dispatch([this] { Click(); }); });
    SetBounds(0, 0, 75, 25);
}

QPushButton* TButton::Button() const { return static_cast<QPushButton*>(Widget()); }

void TButton::SetDefault(bool AValue) {
    FDefault = AValue;
    Button()->setDefault(AValue);
}

void TButton::TextChanged() {
    Button()->setText(QStr(Caption()));
    TButtonControl::TextChanged();
}

void TButton::Click() {
    // Zero means that the button closes nothing. Any other value goes to the form before the
    // inherited Click, so code run by that click finds the result set and can still change it.
    if (FModalResult != 0)
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

// [SECTION] TCustomCheckBox

KIVO_BEGIN_CLASS(TCustomCheckBox, "Vcl.StdCtrls")
    KIVO_PROP(Action);
    KIVO_PROP(Alignment).Default(taRightJustify);
    KIVO_PROP(AllowGrayed).Default(false);
    KIVO_PROP(Caption);
    // State carries the same information and also the grayed value, so it alone is written to form
    // texts.
    KIVO_PROP(Checked).Stored(false);
    KIVO_PROP(State).Default(cbUnchecked);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TCheckBox, "Vcl.StdCtrls")

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner, new QCheckBox) {
    QObject::connect(Box(), &QCheckBox::stateChanged, Widget(), [this](int AState) {
        // SetState calls Click itself; without this guard its change of the widget would come back
        // here and click a second time.
        if (FSetting) return;
        Dispatch([this, AState] {
            // The state is taken over before Click, so code run by the click reads the new value.
            FState = AState == Qt::Checked ? cbChecked : AState == Qt::PartiallyChecked ? cbGrayed : cbUnchecked;
            if (!IsLoading()) Click();
        });
    });
    SetBounds(0, 0, 97, 17);
}

QCheckBox* TCustomCheckBox::Box() const { return static_cast<QCheckBox*>(Widget()); }

// A change from code clicks just as a user's does, except while loading. Setting the present state
// again does nothing, which also ends a loop when click code sets the same state.
void TCustomCheckBox::SetState(TCheckBoxState AValue) {
    if (FState == AValue) return;
    if (AValue == cbGrayed && !FAllowGrayed) Box()->setTristate(true);
    FState = AValue;
    FSetting = true;
    Box()->setCheckState(AValue == cbChecked ? Qt::Checked : AValue == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    FSetting = false;
    if (!IsLoading()) Click();
}

void TCustomCheckBox::SetAllowGrayed(bool AValue) {
    FAllowGrayed = AValue;
    // A box that is grayed at the moment stays tristate even when AllowGrayed is switched off, so
    // that the state it shows remains possible.
    Box()->setTristate(AValue || FState == cbGrayed);
}

void TCustomCheckBox::SetAlignment(TAlignment AValue) {
    FAlignment = AValue;
    // The alignment tells on which side of the box the text stands. Qt has no such setting, so the
    // layout is mirrored: right to left puts the text to the left of the box.
    Box()->setLayoutDirection(AValue == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCustomCheckBox::TextChanged() {
    Box()->setText(QStr(Caption()));
    TButtonControl::TextChanged();
}

// [SECTION] TListBoxStrings, TCustomListBox

KIVO_IMPLEMENT_CLASS(TListBoxStrings, "Vcl.StdCtrls")

void TListBoxStrings::Check(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) Error("List index out of bounds (%d)", AIndex);
}

int TListBoxStrings::Count() const { return FListBox->List()->count(); }

std::string TListBoxStrings::Get(int AIndex) const {
    Check(AIndex);
    return StdStr(FListBox->List()->item(AIndex)->text());
}

void TListBoxStrings::Put(int AIndex, const std::string& AValue) {
    Check(AIndex);
    FListBox->List()->item(AIndex)->setText(QStr(AValue));
}

TObject* TListBoxStrings::GetObject(int AIndex) const {
    Check(AIndex);
    // An item without an object has no data under this role; the conversion then yields 0 and so a
    // null pointer.
    return reinterpret_cast<TObject*>(FListBox->List()->item(AIndex)->data(Qt::UserRole).value<quintptr>());
}

void TListBoxStrings::PutObject(int AIndex, TObject* AObject) {
    Check(AIndex);
    // The pointer is kept as a plain integer in the item's user data. The list does not own the
    // object: deleting or clearing items leaves it alive.
    FListBox->List()->item(AIndex)->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(AObject)));
}

// In a sorted list the place is found by a linear scan that passes equal entries, so a new one
// goes after them: adding "b" to "a", "b", "c" returns 2. Unsorted, the item goes to the end.
int TListBoxStrings::AddObject(const std::string& AValue, TObject* AObject) {
    int index = Count();
    if (FListBox->Sorted()) {
        index = 0;
        while (index < Count() && CompareStrings(Get(index), AValue) <= 0) ++index;
    }
    InsertObject(index, AValue, AObject);
    return index;
}

void TListBoxStrings::Insert(int AIndex, const std::string& AValue) {
    if (AIndex < 0 || AIndex > Count()) Error("List index out of bounds (%d)", AIndex);
    FListBox->List()->insertItem(AIndex, QStr(AValue));
}

void TListBoxStrings::Delete(int AIndex) {
    Check(AIndex);
    // takeItem only detaches the item and passes its ownership to the caller, so it has to be
    // deleted here.
    delete FListBox->List()->takeItem(AIndex);
}

void TListBoxStrings::Clear() { FListBox->List()->clear(); }

KIVO_BEGIN_CLASS(TCustomListBox, "Vcl.StdCtrls")
    c.Default("TabStop", true);
    KIVO_PROP(Color).Default(clWindow);
    KIVO_PROP(ItemHeight);
    KIVO_PROP(Items);
    KIVO_PROP(MultiSelect).Default(false);
    KIVO_PROP(ParentColor).Default(false);
    KIVO_PROP(Sorted).Default(false);
    KIVO_PROP(Style).Default(lbStandard);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TListBox, "Vcl.StdCtrls")

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner, new QListWidget), FItems(std::make_unique<TListBoxStrings>(this)) {
    FControlStyle.Exclude(csSetCaption);
    SetTabStop(true);
    SetParentBackground(false);
    SetColor(clWindow);
    WatchWidget(List()->viewport());
    QObject::connect(List(), &QListWidget::currentRowChanged, Widget(), [this] {
        // Click follows the current row, so the arrow keys raise it as well as the mouse; a row
        // chosen by SetItemIndex does not.
        if (FSettingIndex) return;
        Dispatch([this] { Click(); });
    });
    // This signal comes only for a double click on an item, not on the empty area below the items.
    QObject::connect(List(), &QListWidget::itemDoubleClicked, Widget(), [this] { Dispatch([this] { OnDblClick(this); }); });
    SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox() = default;

QListWidget* TCustomListBox::List() const { return static_cast<QListWidget*>(Widget()); }

int TCustomListBox::ItemIndex() const { return List()->currentRow(); }

void TCustomListBox::SetItemIndex(int AValue) {
    // An index out of range is no error here, unlike in Selected: it means no item.
    if (AValue < -1 || AValue >= Count()) AValue = -1;
    FSettingIndex = true;
    List()->setCurrentRow(AValue);
    // Having no current row does not by itself clear what is selected, so the selection is removed
    // separately.
    if (AValue < 0) List()->clearSelection();
    FSettingIndex = false;
}

void TCustomListBox::SetItemHeight(int AValue) {
    FItemHeight = AValue;
    // In the standard style the height is only stored and the rows keep their natural height.
    if (FStyle != lbStandard) List()->setStyleSheet(QString("QListWidget::item { height: %1px; }").arg(AValue));
}

void TCustomListBox::SetMultiSelect(bool AValue) {
    FMultiSelect = AValue;
    List()->setSelectionMode(AValue ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// Switching it off keeps the present order. Switching it on copies texts and objects out first,
// because Clear destroys the items that hold them.
void TCustomListBox::SetSorted(bool AValue) {
    if (FSorted == AValue) return;
    FSorted = AValue;
    if (!AValue) return;
    std::vector<std::pair<std::string, TObject*>> items;
    for (int i = 0; i < Count(); ++i) items.emplace_back(FItems->Get(i), FItems->GetObject(i));
    std::stable_sort(items.begin(), items.end(), [](const auto& A, const auto& B) { return CompareText(A.first, B.first) < 0; });
    FItems->BeginUpdate();
    FItems->Clear();
    // FSorted is already set, so AddObject looks up each item's place again with CompareStrings;
    // entries equal under it keep the order of the stable sort.
    for (auto& [s, o] : items) FItems->AddObject(s, o);
    FItems->EndUpdate();
}

bool TCustomListBox::Selected(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return List()->item(AIndex)->isSelected();
}

void TCustomListBox::SetSelected(int AIndex, bool AValue) {
    if (AIndex < 0 || AIndex >= Count()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    List()->item(AIndex)->setSelected(AValue);
}

int TCustomListBox::SelCount() const { return static_cast<int>(List()->selectedItems().size()); }

void TCustomListBox::ColorChanged() {
    TWinControl::ColorChanged();
    QPalette pal = Widget()->palette();
    // As in the edit, the Base role is the background that Qt paints behind the items.
    pal.setColor(QPalette::Base, ToQColor(Color()));
    Widget()->setPalette(pal);
}
