// The session page on its own: a page control with the "Session" page in the window, the viewer on
// it, and helpers that feed a live session the kinds of steps the viewer shows.
#pragma once

#include <memory>
#include <string>

#include "ViewsFixture.h"
#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCTableView.h"
#include "fnc/TMSFNCTreeView.h"
#include "rtl/Streams.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "views/VCL.NV.CV.InspectLog.h"

// Puts the session viewer on a page of its own and supplies the steps it shows. SetUp builds the
// page control in Host and the viewer on its page; a test then fills Session, hands it over with
// AssignSession and reads the result through Table, Rows and RowText. The Add helpers give each
// step to Session and answer a plain pointer for later comparison.
class InspectLogFixture : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        Pages = new TTMSFNCPageControl(Form);
        Pages->SetParent(Host);
        Pages->SetAlign(alClient);
        Page = TNVCVLogToolBase::Create<TNVCVInspectLog>(Pages->AddPage("Session")->Container(), Form);
    }
    // Only the viewer is freed here; Pages was created with Form as its owner.
    void FreeViews() override { Page.reset(); }

    TTMSFNCTableView* Table() const { return Page->TableView(); }
    int Rows() const { return Table()->Items()->Count(); }
    std::string RowText(int AIndex) const { return Table()->Items()->Items(AIndex)->Text(); }
    TNVCVInspectLog::TNVCVInspectStepDetail* Detail() const { return Page->InspectDetail(); }

    template <class T>
    T* Add(std::unique_ptr<T> AStep) {
        // Taken before the move, which leaves AStep empty.
        T* step = AStep.get();
        Session->StepAdd(std::move(AStep));
        return step;
    }
    TNVSSessionScreenShot* AddShot(const std::string& AForm, std::unique_ptr<TTMSFNCBitmap> AImage) {
        auto step = std::make_unique<TNVSSessionScreenShot>(AForm, "Screen of", true);
        // Without an image the step is still added, but its GUID has no bitmap stored under it. An
        // image is stored first, so the step never waits for it.
        if (AImage) Session->AddBitmap(std::move(AImage), step->BitmapGuid());
        return Add(std::move(step));
    }
    // An exported tree, stored as the exporting tools store it: a tree view's settings as JSON.
    TNVSSessionStepInfoTree* AddTree(const std::string& AMessage, bool AStoreStream = true, const std::string& AContent = {}) {
        auto step = std::make_unique<TNVSSessionStepInfoTree>(AMessage, "json");
        std::string json = AContent;
        // Empty content asks for the default tree: one "Application" node with two children, which
        // the tests count.
        if (json.empty()) {
            auto* tree = new TTMSFNCTreeView(Form);
            tree->Columns()->Add()->SetText("Property");
            tree->Columns()->Add()->SetText("Value");
            TTMSFNCTreeViewNode* app = tree->AddNode();
            app->SetText(0, "Application");
            for (const auto& [name, value] : {std::pair{"Title", "KIVO VCL Sample"}, {"ExeName", "/opt/kivo/KIVO.VCL"}}) {
                TTMSFNCTreeViewNode* n = tree->AddNode(app);
                n->SetText(0, name);
                n->SetText(1, value);
            }
            TMemoryStream stream;
            tree->SaveSettingsToStream(&stream);
            json.assign(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
            delete tree;
        }
        // When false, the step still names a stream, but nothing is stored for it.
        if (AStoreStream) {
            TStringStream stream(json);
            Session->AddInfoStream(&stream, step->InfoStreamHeader());
        }
        return Add(std::move(step));
    }

    std::unique_ptr<TNVCVInspectLog> Page;
    TTMSFNCPageControl* Pages = nullptr;
};
