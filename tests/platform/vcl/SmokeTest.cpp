/*
 * Shows a form with a panel, a button and a memo, handles the pending messages, and checks that
 * the grabbed image has the form's full width of 300 before saving it as smoke.png.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "rtl/Streams.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

TEST(Smoke, FormShowsAndGrabs) {
    TForm* f = TForm::CreateNew(Application);
    f->SetCaption("Smoke");
    f->SetBounds(10, 10, 300, 200);
    auto* p = new TPanel(f);
    p->SetParent(f);
    p->SetAlign(alTop);
    p->SetCaption("Top panel");
    auto* b = new TButton(f);
    b->SetParent(f);
    b->SetCaption("Button");
    b->SetBounds(20, 60, 100, 25);
    auto* m = new TMemo(f);
    m->SetParent(f);
    m->SetAlign(alBottom);
    m->Lines()->Add("hello");
    f->Show();
    Application->ProcessMessages();
    auto bmp = f->GetFormImage();
    EXPECT_EQ(bmp->Width(), 300);
    TFileStream fs(TestOutputDir() + "/smoke.png", fmCreate);
    bmp->SaveToStream(&fs);
    // Frees the three controls too, since the form owns them.
    delete f;
}
