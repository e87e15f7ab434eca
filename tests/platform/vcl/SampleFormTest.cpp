#include <gtest/gtest.h>

#include "SampleLayout.h"
#include "TestSupport.h"
#include "rtl/Streams.h"
#include "vcl/Application.h"
#include "vcl/ComCtrls.h"

namespace {
void SaveScreenshot(TForm* AForm, const std::string& AName) {
    std::unique_ptr<TBitmap> image = AForm->GetFormImage();
    TFileStream file(TestOutputDir() + "/" + AName, fmCreate);
    image->SaveToStream(&file);
}
}  // namespace

TEST(SampleForm, BuiltInCodeLaysOutByTheClassicRules) {
    TForm* form = BuildSampleFormInCode(Application);
    form->Show();
    Application->ProcessMessages();
    CheckSampleLayout(form);
    SaveScreenshot(form, "sample-code-label.png");
    auto* pages = static_cast<TPageControl*>(FindByPath(form, "pcWorkSpace"));
    pages->SetActivePageIndex(3);
    SaveScreenshot(form, "sample-code-framed.png");
    delete form;
}
