// Shared fixture of the view tests: the inspector's window (a form named as the inspector's own, so
// a repository leaves it out) with a layout filling it, a private temporary folder for the session
// archives, a clipboard kept in the test, the log lines written meanwhile, and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "fnc/TMSFNCCustomControl.h"
#include "inspector/VCL.NV.Layout.h"
#include "model/VCL.NV.Logger.h"
#include "rtl/DateUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "vcl/Application.h"
#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"

class ViewsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = MakeTempDir("kivo-views");
        const char* tmp = std::getenv("TMPDIR");
        FHadTmp = tmp != nullptr;
        if (tmp) FOldTmp = tmp;
        setenv("TMPDIR", FDir.c_str(), 1);
        FOldClipboard = Clipboard()->SetBackend({[this] { return FClipText; }, [this](const std::string& T) { FClipText = T; },
                                                 [this] { return ClipImage; }, [this](const TBytes& B) { ClipImage = B; }});
        Form = TForm::CreateNew(nullptr);
        Form->SetName("NVSentroToolForm");
        Form->SetBounds(0, 0, 1100, 720);
        Host = new TNVLayout(Form);
        Host->SetParent(Form);
        Host->SetAlignment(TNVControlAlignment::caClient);
        Form->Show();
        TakeLog();
    }
    void TearDown() override {
        FreeViews();
        delete Form;
        Form = nullptr;
        Session.reset();
        Clipboard()->SetBackend(FOldClipboard);
        SetNowProvider(nullptr);
        if (FHadTmp)
            setenv("TMPDIR", FOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Frees the display objects before the form (as the controller does).
    virtual void FreeViews() {}

    TNVSSession& LiveSession() {
        Session = std::make_unique<TNVSSession>("App");
        return *Session;
    }

    // Every line logged since the last call, oldest first (when no page receives them).
    static std::vector<std::string> TakeLog() {
        std::vector<std::string> lines;
        if (auto* logger = dynamic_cast<TNVLogger*>(Logger.get())) {
            logger->DeliverNow();
            for (auto& m : logger->LogQueue()) lines.push_back(m->Msg);
        }
        return lines;
    }
    static int CountStartingWith(const std::vector<std::string>& ALines, const std::string& APrefix) {
        return static_cast<int>(std::count_if(ALines.begin(), ALines.end(), [&](const std::string& L) { return L.rfind(APrefix, 0) == 0; }));
    }

    // Runs the message loop for a while, as the window would (timers tick, widgets paint).
    static void Pump(int AMilliseconds) { Application->ProcessMessagesFor(AMilliseconds); }

    // The window as painted, saved for a person to look at.
    void Shot(const std::string& AFileName) {
        Application->ProcessMessages();
        Form->GetFormImage()->SaveToFile(TestOutputDir() + "/" + AFileName);
    }

    // What a right click on a control with a popup menu does: the menu opens for that control.
    static void RightClick(TControl* AControl) {
        TPopupMenu* menu = AControl->PopupMenu();
        ASSERT_NE(menu, nullptr);
        menu->SetPopupComponent(AControl);
        menu->Popup(5, 5);
    }

    // A PNG of one colour.
    static std::unique_ptr<TTMSFNCBitmap> SolidImage(int AWidth, int AHeight, TColor AColor) {
        TBitmap bitmap(AWidth, AHeight);
        bitmap.Canvas()->Brush()->SetColor(AColor);
        bitmap.Canvas()->FillRect(Rect(0, 0, AWidth, AHeight));
        TBytesStream stream;
        bitmap.SaveToStream(&stream);
        return std::make_unique<TTMSFNCBitmap>(stream.Bytes());
    }

    TForm* Form = nullptr;
    TNVLayout* Host = nullptr;
    std::unique_ptr<TNVSSession> Session;
    TBytes ClipImage;
    std::string FDir;

private:
    std::string FOldTmp;
    bool FHadTmp = false;
    std::string FClipText;
    TClipboardBackend FOldClipboard;
};
