// The frame nested inside TFramedVCL: a label, a button, an edit and a check box in a grid panel.
// Its component names repeat those of the frames around it. No code of its own.
#pragma once

#include "vcl/Forms.h"

class TFrameSubFramedVCL : public TFrame {
    KIVO_CLASS(TFrameSubFramedVCL, TFrame)
public:
    explicit TFrameSubFramedVCL(TComponent* AOwner);
};
