// A record navigator over a data set: the bind source names the data set, the navigator's buttons
// move through, edit, post, cancel and refresh its records. Buttons are enabled as the data set's
// state allows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "data/DB.h"
#include "vcl/Controls.h"

// The source a navigator binds to: a data source over DataSet.
class TBindSourceDB : public TDataSource {
    KIVO_CLASS(TBindSourceDB, TDataSource)
public:
    explicit TBindSourceDB(TComponent* AOwner) : TDataSource(AOwner) {}
};

KIVO_ENUM(TNavigateButton, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh)
using TNavigateButtons = TSet<TNavigateButton>;
KIVO_EVENT_TYPE(TNavClickEvent, TObject*, TNavigateButton);

class TBindNavigator : public TWinControl {
    KIVO_CLASS(TBindNavigator, TWinControl)
public:
    explicit TBindNavigator(TComponent* AOwner);
    ~TBindNavigator() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* AValue);
    TNavigateButtons VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TNavigateButtons AValue);
    // Asks before Delete (through ConfirmDeleteHook).
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool AValue) { FConfirmDelete = AValue; }

    // Does what the button does; BeforeAction first, OnClick after.
    void BtnClick(TNavigateButton AButton);
    bool ButtonEnabled(TNavigateButton AButton) const;

    TNavClickEvent BeforeAction;
    TNavClickEvent OnClick;

    void Notification(TComponent* AComponent, TOperation AOperation) override;

    // Answers the delete question (true: delete). Default: a question box when a display exists,
    // yes on the offscreen platform. Tests replace it.
    static std::function<bool(const std::string& AQuestion)> ConfirmDeleteHook;

    struct TImpl;

private:
    friend struct TImpl;
    void UpdateButtons();
    std::unique_ptr<TImpl> FImpl;
    TNavigateButtons FVisibleButtons{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};
    bool FConfirmDelete = true;
};
