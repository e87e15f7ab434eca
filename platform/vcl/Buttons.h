// Speed buttons: flat tool buttons that can stay down as part of a group.
#pragma once

#include "vcl/Controls.h"

class QToolButton;

// A button without focus. With a GroupIndex it stays down when clicked and releases the other
// buttons of its group on the same parent; AllowAllUp lets the last one go up again.
class TSpeedButton : public TGraphicControl {
    KIVO_CLASS(TSpeedButton, TGraphicControl)
public:
    explicit TSpeedButton(TComponent* AOwner);

    bool Flat() const { return FFlat; }
    void SetFlat(bool AValue);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int AValue);
    bool Down() const { return FDown; }
    void SetDown(bool AValue);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool AValue) { FAllowAllUp = AValue; }
    void Click() override;

protected:
    void TextChanged() override;
    void EnabledChanged() override;
    bool ClicksFromMouse() const override { return false; }

private:
    QToolButton* Button() const;
    bool FFlat = false;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FAllowAllUp = false;
};
