// Index: [SECTION] Items and header  [SECTION] TTMSFNCListBox  [SECTION] TTMSFNCCheckedListBox
#include "fnc/TMSFNCListBox.h"

#include <algorithm>

#include <QLabel>
#include <QListWidget>

#include "fnc/TMSFNCCheckedListBox.h"
#include "vcl/QtBridge.h"

// [SECTION] Items and header

KIVO_BEGIN_CLASS(TTMSFNCListBoxItem, "VCL.TMSFNCListBox")
    KIVO_PROP(Checked).Default(false);
    KIVO_PROP(DataInteger).Default(0);
    KIVO_PROP(DataString);
    KIVO_PROP(Text);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TTMSFNCListBoxItems, "VCL.TMSFNCListBox")

KIVO_BEGIN_CLASS(TTMSFNCListBoxHeader, "VCL.TMSFNCListBox")
    KIVO_PROP(Fill);
    // Matches the initial value of FHeight in the class; the two must change together.
    KIVO_PROP(Height).Default(25);
    KIVO_PROP(Text);
    KIVO_PROP(Visible).Default(false);
KIVO_END_CLASS

void TTMSFNCListBoxItem::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCListBoxItem*>(ASource)) {
        // The fields are written directly, not through the setters, so a copy leads to one Edited
        // call. DataObject is copied as a plain pointer, so both items then refer to the same
        // object.
        FText = other->FText;
        FChecked = other->FChecked;
        FDataString = other->FDataString;
        FDataInteger = other->FDataInteger;
        FDataObject = other->FDataObject;
        Edited();
        return;
    }
    TCollectionItem::Assign(ASource);
}

TTMSFNCListBoxItem::~TTMSFNCListBoxItem() {
    // ItemGone uses the pointer as a lookup key and does not read the item, which is already being
    // destroyed here.
    if (TTMSFNCListBox* listBox = ListBox()) listBox->ItemGone(this);
}

TTMSFNCListBox* TTMSFNCListBoxItem::ListBox() const {
    // The result is null for an item without a collection or in a collection of another type, so
    // callers test it.
    auto* items = dynamic_cast<TTMSFNCListBoxItems*>(Collection());
    return items ? items->ListBox() : nullptr;
}

void TTMSFNCListBoxItem::Edited() {
    // The order matters: ItemEdited puts the item in FStale, and SyncItem takes it out once
    // Changed leads there. The other way round, a freshly written row would stay marked and
    // SyncNewItems would refuse its shortcut.
    if (TTMSFNCListBox* listBox = ListBox()) listBox->ItemEdited(this);
    Changed(false);
}

void TTMSFNCListBoxItem::SetText(const std::string& AValue) {
    // An equal text returns before Edited, so the row is not marked stale and no sync is started
    // for nothing.
    if (FText == AValue) return;
    FText = AValue;
    Edited();
}

void TTMSFNCListBoxItem::SetChecked(bool AValue) {
    if (FChecked == AValue) return;
    FChecked = AValue;
    Edited();
}

TTMSFNCListBoxItems::TTMSFNCListBoxItems(TTMSFNCListBox* AListBox)
    : TOwnedCollection<TTMSFNCListBoxItem>(AListBox), FListBox(AListBox) {}

void TTMSFNCListBoxItems::Update(TCollectionItem* AItem) {
    TOwnedCollection<TTMSFNCListBoxItem>::Update(AItem);
    // A null AItem stands for a change to the list as a whole, which ItemsChanged answers with
    // SyncItems.
    if (FListBox) FListBox->ItemsChanged(static_cast<TTMSFNCListBoxItem*>(AItem));
}

TTMSFNCListBoxHeader::TTMSFNCListBoxHeader(TTMSFNCListBox* AListBox)
    : FListBox(AListBox), FFill(std::make_unique<TTMSFNCGraphicsFill>(gfkSolid, clBtnFace)) {
    // Edits made directly on the fill, such as a new colour, reach the list box this way without
    // passing through SetFill.
    FFill->OnChanged.Bind([this](TObject*) { Changed(); });
}

void TTMSFNCListBoxHeader::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCListBoxHeader*>(ASource)) {
        FVisible = other->FVisible;
        FText = other->FText;
        FHeight = other->FHeight;
        FFill->Assign(other->FFill.get());
        Changed();
        return;
    }
    TPersistent::Assign(ASource);
}

void TTMSFNCListBoxHeader::Changed() {
    if (FListBox) FListBox->HeaderChanged();
}

void TTMSFNCListBoxHeader::SetVisible(bool AValue) {
    FVisible = AValue;
    Changed();
}

void TTMSFNCListBoxHeader::SetText(const std::string& AValue) {
    FText = AValue;
    Changed();
}

void TTMSFNCListBoxHeader::SetHeight(int AValue) {
    // A negative height becomes 0, because LayOut uses the value as the top edge of the list.
    FHeight = std::max(0, AValue);
    Changed();
}

// [SECTION] TTMSFNCListBox

KIVO_BEGIN_CLASS(TTMSFNCListBox, "VCL.TMSFNCListBox")
    c.Default("TabStop", true);
    KIVO_PROP(Header);
    // The selection is the user's, not part of the design.
    KIVO_PROP(ItemIndex).Stored(false);
    KIVO_PROP(Items);
    KIVO_PROP_FIELD(OnItemSelected);
KIVO_END_CLASS

TTMSFNCListBox::TTMSFNCListBox(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner), FItems(std::make_unique<TTMSFNCListBoxItems>(this)),
      FHeader(std::make_unique<TTMSFNCListBoxHeader>(this)), FHeaderLabel(new QLabel(Widget())), FList(new QListWidget(Widget())) {
    FControlStyle.Exclude(csSetCaption);
    // A QLabel does not paint its palette's window colour by itself; HeaderChanged relies on this
    // to show the fill.
    FHeaderLabel->setAutoFillBackground(true);
    FHeaderLabel->setIndent(4);
    FHeaderLabel->hide();
    FList->setUniformItemSizes(true);
    WatchWidget(FList->viewport());
    QObject::connect(FList, &QListWidget::currentRowChanged, Widget(), [this](int) {
        // FSyncing is set while code moves the selection, so SetItemIndex and a rebuild of the
        // rows do not fire OnItemSelected.
        if (!FSyncing) Dispatch([this] { OnItemSelected(this); });
    });
    QObject::connect(FList, &QListWidget::itemChanged, Widget(), [this](QListWidgetItem* AItem) {
        // Qt sends itemChanged for text and flags as well as ticks, and also for the writes made
        // by SyncItem, which FSyncing filters out.
        if (FSyncing || !ShowsChecks()) return;
        const int row = FList->row(AItem);
        const bool checked = AItem->checkState() == Qt::Checked;
        Dispatch([this, row, checked] {
            // The row number was taken before the dispatch, so it is checked against the items as
            // they are when this runs.
            if (row < 0 || row >= FItems->Count()) return;
            TTMSFNCListBoxItem* item = FItems->Items(row);
            if (item->Checked() == checked) return;
            // The row already shows the new tick. With FSyncing set, the change that SetChecked
            // reports stops in ItemsChanged and is not written back to the row.
            FSyncing = true;
            item->SetChecked(checked);
            FSyncing = false;
            ItemCheckChanged(item);
        });
    });
    SetTabStop(true);
    // This comes after the label and the list exist, because a size change runs LayOut, which
    // places both.
    SetBounds(0, 0, 200, 150);
    HeaderChanged();
}

TTMSFNCListBox::~TTMSFNCListBox() {
    // The handlers use FItems, so they are cut off before the items go.
    QObject::disconnect(FList, nullptr, nullptr, nullptr);
    // Freed here and not left to the members' own destruction: FShownSet and FStale are declared
    // after FItems and would be gone first, while dying items can still call ItemGone.
    FItems.reset();
}

void TTMSFNCListBox::ItemsChanged(TTMSFNCListBoxItem* AItem) {
    // Changes skipped here are not lost: edited items stay in FStale and deleted ones clear
    // FShownValid, so a later SyncItems sees what the rows no longer match.
    if (FSyncing || IsUpdating() || IsLoading() || IsDestroying()) return;
    if (AItem)
        SyncItem(AItem->Index());
    else
        SyncItems();
}

void TTMSFNCListBox::SyncItem(int AIndex) {
    QListWidgetItem* row = FList->item(AIndex);
    // The single-row path needs the row at this index to belong to this very item. After an insert
    // or a move the positions differ, and the whole list is synced instead.
    if (!row || AIndex >= FItems->Count() || AIndex >= static_cast<int>(FShown.size()) ||
        FShown[static_cast<size_t>(AIndex)] != FItems->Items(AIndex))
        return SyncItems();
    const TTMSFNCListBoxItem* item = FItems->Items(AIndex);
    FSyncing = true;
    row->setText(QStr(item->Text()));
    if (ShowsChecks()) row->setCheckState(item->Checked() ? Qt::Checked : Qt::Unchecked);
    FSyncing = false;
    FStale.erase(item);
}

void TTMSFNCListBox::ItemEdited(const TTMSFNCListBoxItem* AItem) {
    // Items without a row need no mark, since MakeRow will read their current text and tick.
    if (FShownSet.count(AItem)) FStale.insert(AItem);
}

void TTMSFNCListBox::ItemGone(const TTMSFNCListBoxItem* AItem) {
    // FShown still holds the dead pointer after this. Clearing FShownValid keeps SyncItems from
    // comparing it with a new item that happens to get the same address. An item that never had a
    // row leaves the rows valid.
    if (FShownSet.erase(AItem)) FShownValid = false;
    FStale.erase(AItem);
}

QListWidgetItem* TTMSFNCListBox::MakeRow(const TTMSFNCListBoxItem* AItem) const {
    auto* row = new QListWidgetItem(QStr(AItem->Text()));
    if (ShowsChecks()) {
        // The row is not in a list yet, so these calls send no itemChanged. The list takes
        // ownership when the caller inserts it.
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(AItem->Checked() ? Qt::Checked : Qt::Unchecked);
    }
    return row;
}

void TTMSFNCListBox::SyncItems() {
    // Read before the rows change, because clearing or inserting rows moves Qt's current row.
    const int current = FList->currentRow();
    // While the rows still show their items, the selection follows its item: a line selected in a
    // log that grows at the top stays selected.
    const TTMSFNCListBoxItem* selected =
        FShownValid && current >= 0 && current < static_cast<int>(FShown.size()) ? FShown[static_cast<size_t>(current)] : nullptr;
    FSyncing = true;
    FList->setUpdatesEnabled(false);
    if (!SyncNewItems()) {
        FList->clear();
        FShown.clear();
        FShownSet.clear();
        FStale.clear();
        for (int i = 0; i < FItems->Count(); ++i) {
            const TTMSFNCListBoxItem* item = FItems->Items(i);
            FList->addItem(MakeRow(item));
            FShown.push_back(item);
            FShownSet.insert(item);
        }
        FShownValid = true;
    }
    // Without a known item the row number is kept if it still exists: with row 4 current and 4
    // items left, the selection becomes -1. With a known item its new place wins: row 2 becomes
    // row 5 after three items are added on top.
    int row = current < FItems->Count() ? current : -1;
    if (selected && FShownSet.count(selected)) row = static_cast<int>(std::find(FShown.begin(), FShown.end(), selected) - FShown.begin());
    FList->setCurrentRow(row);
    FList->setUpdatesEnabled(true);
    FSyncing = false;
}

// When the rows still show a run of the items, all of them as written, at the bottom or the top of
// the list, only the items above or below that run get rows: a log that grows by a few lines a
// second does not make its thousands of rows again each time.
bool TTMSFNCListBox::SyncNewItems() {
    const int count = FItems->Count();
    const int shown = static_cast<int>(FShown.size());
    // A stale or deleted item, a first fill, fewer items than rows, or a row count that differs
    // from FShown all need the full rebuild.
    if (!FShownValid || !FStale.empty() || shown == 0 || count < shown || FList->count() != shown) return false;
    auto runAt = [&](int AFirst) {
        for (int i = 0; i < shown; ++i)
            if (FItems->Items(AFirst + i) != FShown[static_cast<size_t>(i)]) return false;
        return true;
    };
    const int added = count - shown;
    // With rows A B C and items X Y A B C, added is 2 and the run matches from index 2. Y is
    // inserted at row 0, then X at row 0. When nothing was added and the order is the same, the
    // loops do nothing and the rows stay.
    if (runAt(added)) {  // new items above the rows; each goes in at the top, the lowest first
        std::vector<const TTMSFNCListBoxItem*> top;
        top.reserve(static_cast<size_t>(count));
        for (int i = 0; i < added; ++i) top.push_back(FItems->Items(i));
        for (auto it = top.rbegin(); it != top.rend(); ++it) {
            FList->insertItem(0, MakeRow(*it));
            FShownSet.insert(*it);
        }
        top.insert(top.end(), FShown.begin(), FShown.end());
        FShown = std::move(top);
        return true;
    }
    // With nothing added, the test above has already compared from index 0, so this one is
    // skipped.
    if (added > 0 && runAt(0)) {  // new items below them
        for (int i = shown; i < count; ++i) {
            const TTMSFNCListBoxItem* item = FItems->Items(i);
            FList->addItem(MakeRow(item));
            FShown.push_back(item);
            FShownSet.insert(item);
        }
        return true;
    }
    return false;
}

void TTMSFNCListBox::UpdateControl() {
    // Picks up the item changes that ItemsChanged let pass while updates were held back.
    SyncItems();
    TTMSFNCCustomControl::UpdateControl();
}

void TTMSFNCListBox::Loaded() {
    TTMSFNCCustomControl::Loaded();
    SyncItems();
}

void TTMSFNCListBox::HeaderChanged() {
    FHeaderLabel->setText(QStr(FHeader->Text()));
    QPalette pal = FHeaderLabel->palette();
    if (FHeader->Fill()->Kind() != gfkNone) pal.setColor(QPalette::Window, ToQColor(FHeader->Fill()->Color()));
    FHeaderLabel->setPalette(pal);
    FHeaderLabel->setVisible(FHeader->Visible());
    LayOut();
}

void TTMSFNCListBox::LayOut() {
    // The header never takes more than the control's height. At height 150 and header 25 the list
    // gets 125; at height 10 the header gets 10 and the list 0.
    const int header = FHeader->Visible() ? std::min(FHeader->Height(), Height()) : 0;
    FHeaderLabel->setGeometry(0, 0, Width(), header);
    FList->setGeometry(0, header, Width(), std::max(0, Height() - header));
}

void TTMSFNCListBox::BoundsChanged(bool ASized) {
    if (ASized) LayOut();
    TTMSFNCCustomControl::BoundsChanged(ASized);
}

int TTMSFNCListBox::ItemIndex() const { return FList->currentRow(); }

void TTMSFNCListBox::SetItemIndex(int AValue) {
    if (IsLoading()) return;  // rows exist only after loading; the selection is not kept in form texts
    if (AValue < -1 || AValue >= FItems->Count()) throw EListError(Format("List index out of bounds (%d)", AValue));
    // A selection made by code does not fire OnItemSelected; -1 clears the selection.
    FSyncing = true;
    FList->setCurrentRow(AValue);
    FSyncing = false;
}

TTMSFNCListBoxItem* TTMSFNCListBox::SelectedItem() const {
    const int i = ItemIndex();
    // Rows can lag behind the items inside an update bracket, so the row number is checked against
    // the current count.
    return i >= 0 && i < FItems->Count() ? FItems->Items(i) : nullptr;
}

std::vector<std::string> TTMSFNCListBox::DisplayedTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < FList->count(); ++i) texts.push_back(StdStr(FList->item(i)->text()));
    return texts;
}

bool TTMSFNCListBox::IsAppearanceProperty(std::string_view APropName) const {
    return SameText(APropName, "Header") || TTMSFNCCustomControl::IsAppearanceProperty(APropName);
}

// [SECTION] TTMSFNCCheckedListBox

KIVO_BEGIN_CLASS(TTMSFNCCheckedListBox, "VCL.TMSFNCCheckedListBox")
    KIVO_PROP_FIELD(OnItemCheckChanged);
KIVO_END_CLASS

int TTMSFNCCheckedListBox::CheckedCount() const {
    int n = 0;
    // Counts from the items and not the rows, so ticks set inside an update bracket are included.
    for (int i = 0; i < Items()->Count(); ++i) n += Items()->Items(i)->Checked() ? 1 : 0;
    return n;
}
