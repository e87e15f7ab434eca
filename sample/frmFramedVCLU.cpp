/*
 * Registers the frame class and fills each new frame from its form text.
 */
#include "frmFramedVCLU.h"

#include "rtl/Streaming.h"

KIVO_IMPLEMENT_CLASS(TFramedVCL, "frmFramedVCLU")

TFramedVCL::TFramedVCL(TComponent* AOwner) : TFrame(AOwner) { InitInheritedComponent(this, TFrame::ClassInfo()); }
