// TBindNavigator: a row of tool buttons on a data link.
#include "data/BindNavigator.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QToolButton>
#include <QWidget>

#include "vcl/QtBridge.h"

KIVO_IMPLEMENT_CLASS(TBindSourceDB, "Data.Bind.DBScope")

KIVO_BEGIN_CLASS(TBindNavigator, "Vcl.Bind.Navigator")
    KIVO_PROP(ConfirmDelete).Default(true);
    KIVO_PROP(DataSource);
    KIVO_PROP(VisibleButtons);
    KIVO_PROP_FIELD(BeforeAction);
    KIVO_PROP_FIELD(OnClick);
KIVO_END_CLASS

std::function<bool(const std::string&)> TBindNavigator::ConfirmDeleteHook = [](const std::string& AQuestion) {
    const QString platform = QGuiApplication::platformName();
    // Without a visible screen nobody could answer the message box and it would block, so these
    // platforms count as a yes.
    if (platform == "offscreen" || platform == "minimal") return true;
    return QMessageBox::question(nullptr, QString(), QStr(AQuestion)) == QMessageBox::Yes;
};

namespace {
// nbRefresh has to stay the last button value. Glyphs, Hints and the button array are all indexed
// by TNavigateButton, so a new button needs an entry at the same position in both tables.
constexpr int ButtonCount = nbRefresh + 1;
const char* const Glyphs[ButtonCount] = {"|\u25C0", "\u25C0", "\u25B6", "\u25B6|", "+", "\u2212", "\u25B2", "\u2714", "\u2716", "\u21BB"};
const char* const Hints[ButtonCount] = {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh"};
}  // namespace

// Connects the navigator to its data: the link turns each change of activity, record, position or
// edit state into a full UpdateButtons, so no button state is tracked separately.
struct TBindNavigator::TImpl {
    class TLink : public TDataLink {
    public:
        explicit TLink(TBindNavigator* ANav) : FNav(ANav) {}

    protected:
        void ActiveChanged() override { FNav->UpdateButtons(); }
        void DataSetChanged() override { FNav->UpdateButtons(); }
        void DataSetScrolled() override { FNav->UpdateButtons(); }
        void EditingChanged() override { FNav->UpdateButtons(); }
        void RecordChanged(TField*) override { FNav->UpdateButtons(); }

    private:
        TBindNavigator* FNav;
    };
    explicit TImpl(TBindNavigator* ANav) : Link(ANav) {}
    TLink Link;
    // Not owned here; the buttons are children of the navigator's widget, which deletes them.
    QToolButton* Buttons[ButtonCount] = {};
};

TBindNavigator::TBindNavigator(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {
    FImpl = std::make_unique<TImpl>(this);
    auto* layout = new QHBoxLayout(Widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(Widget());
        b->setText(QString::fromUtf8(Glyphs[i]));
        b->setToolTip(Hints[i]);
        // The untranslated hint doubles as object name, so a button can be found through Qt by a
        // name such as "Delete".
        b->setObjectName(Hints[i]);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The index is captured by value, giving each button its own action. With Widget() as
        // context, Qt drops the connection when the widget is destroyed.
        QObject::connect(b, &QToolButton::clicked, Widget(), [this, i] { Dispatch([this, i] { BtnClick(TNavigateButton(i)); }); });
        layout->addWidget(b);
        FImpl->Buttons[i] = b;
    }
    FControlStyle.Exclude(csSetCaption);
    SetBounds(0, 0, 240, 25);
    UpdateButtons();
}

// Detaches while FImpl still exists, so the data source keeps no reference to a link that is about
// to be destroyed.
TBindNavigator::~TBindNavigator() { FImpl->Link.SetDataSource(nullptr); }

TDataSource* TBindNavigator::DataSource() const { return FImpl->Link.DataSource(); }

void TBindNavigator::SetDataSource(TDataSource* AValue) {
    TDataSource* old = DataSource();
    if (old == AValue) return;
    // The free notification moves along with the source: withdrawn from the old one, requested
    // from the new one, so that Notification hears when the current source is destroyed.
    if (old) RemoveFreeNotification(old);
    FImpl->Link.SetDataSource(AValue);
    if (AValue) FreeNotification(AValue);
    UpdateButtons();
}

void TBindNavigator::Notification(TComponent* AComponent, TOperation AOperation) {
    TWinControl::Notification(AComponent, AOperation);
    // FImpl is tested before DataSource(), which dereferences it, because a notification may
    // arrive while it does not exist. Clearing the source keeps the link from pointing at a freed
    // component.
    if (AOperation == opRemove && FImpl && AComponent == DataSource()) SetDataSource(nullptr);
}

void TBindNavigator::SetVisibleButtons(TNavigateButtons AValue) {
    FVisibleButtons = AValue;
    // Affects visibility only; the enabled state is still kept up to date for hidden buttons, so
    // they are right when shown again.
    for (int i = 0; i < ButtonCount; ++i) FImpl->Buttons[i]->setVisible(AValue.Contains(TNavigateButton(i)));
}

bool TBindNavigator::ButtonEnabled(TNavigateButton AButton) const {
    // Tested first because the dataset is used without a null check below; an inactive link
    // disables every button.
    if (!Enabled() || !FImpl->Link.Active()) return false;
    TDataSet* ds = FImpl->Link.DataSet();
    const bool editing = FImpl->Link.Editing();
    const bool canModify = ds->CanModify();
    switch (AButton) {
        // Moving is offered only outside editing. On the first of three records, with Bof true,
        // First and Prior are off while Next and Last are on; after Edit all four are off and Post
        // and Cancel are on.
        case nbFirst: case nbPrior: return !ds->Bof() && !editing;
        case nbNext: case nbLast: return !ds->Eof() && !editing;
        case nbInsert: return canModify;
        // On an empty dataset that can be modified, Insert stays available while Delete does not.
        case nbDelete: return canModify && !ds->IsEmpty();
        case nbEdit: return canModify && !editing;
        case nbPost: case nbCancel: return editing;
        case nbRefresh: return !editing;
    }
    return false;
}

void TBindNavigator::UpdateButtons() {
    // FImpl is assigned only once TImpl is complete, and link events may still come during
    // destruction; both cases are ignored.
    if (!FImpl || IsDestroying()) return;
    for (int i = 0; i < ButtonCount; ++i) FImpl->Buttons[i]->setEnabled(ButtonEnabled(TNavigateButton(i)));
}

void TBindNavigator::BtnClick(TNavigateButton AButton) {
    TDataSet* ds = FImpl->Link.DataSet();
    if (!ds || !FImpl->Link.Active()) return;
    // Runs before the dataset is touched, so an exception raised in it prevents the action and
    // also skips OnClick.
    BeforeAction(this, AButton);
    switch (AButton) {
        case nbFirst: ds->First(); break;
        case nbPrior: ds->Prior(); break;
        case nbNext: ds->Next(); break;
        case nbLast: ds->Last(); break;
        case nbInsert: ds->Insert(); break;
        case nbDelete:
            // The question is asked only when ConfirmDelete is on and a hook is set; with an empty
            // hook the record is deleted unasked. After a refusal the record stays, but OnClick
            // still follows.
            if (!FConfirmDelete || !ConfirmDeleteHook || ConfirmDeleteHook("Delete record?")) ds->Delete();
            break;
        case nbEdit: ds->Edit(); break;
        case nbPost: ds->Post(); break;
        case nbCancel: ds->Cancel(); break;
        case nbRefresh: ds->Refresh(); break;
    }
    OnClick(this, AButton);
}
