// The universal container of the inspector window: a panel aligned through a platform-neutral
// alignment. Every region of the window and of its tool pages is a TNVLayout.
#pragma once

#include "vcl/ExtCtrls.h"

// Scoped, because the platform's TCloseAction already names a caNone.
enum class TNVControlAlignment : int { caNone, caTop, caBottom, caLeft, caRight, caClient };

// Maps the neutral alignment to the platform's; all inspector code aligns its controls through it.
class TNVAlign : public TObject {
    KIVO_CLASS(TNVAlign, TObject)
public:
    // caNone, and any value outside the enumeration, gives alNone.
    static TAlign GetAlign(TNVControlAlignment AAlign);
};

// A plain panel with every platform panel default.
class TNVLayout : public TPanel {
    KIVO_CLASS(TNVLayout, TPanel)
public:
    explicit TNVLayout(TComponent* AOwner);
    ~TNVLayout() override;

    void SetAlignment(TNVControlAlignment AAlign);
};
