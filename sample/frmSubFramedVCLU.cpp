/*
 * Registers the nested frame class and fills each instance from its form text.
 */
#include "frmSubFramedVCLU.h"

#include "rtl/Streaming.h"

KIVO_IMPLEMENT_CLASS(TFrameSubFramedVCL, "frmSubFramedVCLU")

TFrameSubFramedVCL::TFrameSubFramedVCL(TComponent* AOwner) : TFrame(AOwner) {
    InitInheritedComponent(this, TFrame::ClassInfo());
}
