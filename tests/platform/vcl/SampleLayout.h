// The demonstration main form of the sample application, built by code and from form texts, and
// the bounds its aligned controls must get.
#pragma once

#include "vcl/Forms.h"

// Builds the main form, its pages, panels, labels, memos and the nested frames in code.
TForm* BuildSampleFormInCode(TComponent* AOwner);
// Checks the bounds of the aligned controls of a sample main form, however it was built.
void CheckSampleLayout(TForm* AForm);
// Finds a component by a path of names, each owned by the one before ("FramedVCL1.GridPanel1").
TComponent* FindByPath(TComponent* ARoot, const std::string& APath);
