// The frame on the main form's "tsFramed" page: a grid panel with a button, a label and a nested
// frame. Designed entirely in its form text; no code of its own.
#pragma once

#include "vcl/Forms.h"

class TFramedVCL : public TFrame {
    KIVO_CLASS(TFramedVCL, TFrame)
public:
    explicit TFramedVCL(TComponent* AOwner);
};
