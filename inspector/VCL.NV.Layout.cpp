/*
 * Translates the neutral alignment into the platform's and applies it to panels, so callers never
 * name a platform alignment value.
 */
#include "inspector/VCL.NV.Layout.h"

KIVO_IMPLEMENT_CLASS(TNVAlign, "VCL.NV.Layout")
KIVO_IMPLEMENT_CLASS(TNVLayout, "VCL.NV.Layout")

TAlign TNVAlign::GetAlign(TNVControlAlignment AAlign) {
    switch (AAlign) {
        case TNVControlAlignment::caTop: return alTop;
        case TNVControlAlignment::caBottom: return alBottom;
        case TNVControlAlignment::caLeft: return alLeft;
        case TNVControlAlignment::caRight: return alRight;
        case TNVControlAlignment::caClient: return alClient;
        // A new enumerator without its own case ends up here and leaves its controls unaligned
        // without any error.
        default: return alNone;
    }
}

TNVLayout::TNVLayout(TComponent* AOwner) : TPanel(AOwner) {}

TNVLayout::~TNVLayout() = default;

void TNVLayout::SetAlignment(TNVControlAlignment AAlign) { SetAlign(TNVAlign::GetAlign(AAlign)); }
