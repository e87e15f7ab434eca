// The pack's splitter: a bar between aligned controls; dragging it resizes the nearest visible
// sibling aligned to the same side before it. Its cursor follows its direction unless set.
#pragma once

#include <memory>

#include "fnc/TMSFNCCustomControl.h"
#include "fnc/TMSFNCGraphicsTypes.h"

// Mouse cursors (the classic numbering); crDefault lets the control choose.
constexpr int crDefault = 0;
constexpr int crHSplit = -14;
constexpr int crVSplit = -15;

class TTMSFNCSplitter : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCSplitter, TTMSFNCCustomControl)
public:
    explicit TTMSFNCSplitter(TComponent* AOwner);
    ~TTMSFNCSplitter() override;

    int MinSize() const { return FMinSize; }
    void SetMinSize(int AValue) { FMinSize = std::max(1, AValue); }
    int Cursor() const { return FCursor; }
    void SetCursor(int AValue);
    TTMSFNCGraphicsFill* Fill() const { return FFill.get(); }
    void SetFill(TTMSFNCGraphicsFill* AValue) { FFill->Assign(AValue); }
    // The cursor shown: Cursor, or for crDefault the split cursor of the splitter's direction.
    int EffectiveCursor() const;
    // The control the splitter resizes: the nearest visible sibling aligned to the same side whose
    // edge touches the splitter.
    TControl* ResizeControl() const;
    // Moves the splitter by ADelta pixels (towards the right or bottom when positive), as a drag
    // would: the resized control keeps at least MinSize and leaves the client area MinSize.
    void MoveBy(int ADelta);
    void SetAlign(TAlign AValue) override;

    TNotifyEvent OnMoved;
    bool WidgetEvent(QEvent* AEvent) override;

private:
    void UpdateCursor();
    std::unique_ptr<TTMSFNCGraphicsFill> FFill;
    int FMinSize = 30;
    int FCursor = crDefault;
    int FDragStart = 0;
    bool FDragging = false;
};
