// Session archives for the viewer's tests: a finished one with a step of every kind the viewer
// shows (an inspector step with its difference analysis), the torn ".kivoinsp" a killed program
// leaves (cut in the middle of an image), and a file that is no archive.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "../session/FormShots.h"
#include "fnc/TMSFNCTreeView.h"
#include "rtl/IOUtils.h"
#include "rtl/Streams.h"
#include "rtl/Zip.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiffWriter.h"
#include "session/VCL.NV.SupportSessionTypes.h"

// A file's bytes and modification time: a reader that never writes leaves both as they were.
struct TFileSnapshot {
    explicit TFileSnapshot(const std::string& APath)
        : Bytes(TFile::ReadAllBytes(APath)), Modified(std::filesystem::last_write_time(APath)) {}
    bool operator==(const TFileSnapshot&) const = default;
    TBytes Bytes;
    std::filesystem::file_time_type Modified;
};

struct TSessionArchives {
    // Records a session into the session folder; AStopBefore (when set) is called with the live
    // archive's path just before the last step, then the session is finished. Returns the
    // ".kivosess" path.
    static std::string Record(const std::function<void(const std::string&)>& ABeforeLast = {}) {
        std::string live;
        {
            TNVSSession session("Viewer");
            live = session.SessionPath();
            session.AddStep("Repository Loaded and Transformed", true);
            TDiffForm form;
            std::unique_ptr<TBitmap> before = form.Image();
            auto shot = std::make_unique<TNVSSessionScreenShot>("frmKIVOVCL", "Session Started", true);
            session.AddBitmap(Stored(*before), shot->BitmapGuid());
            session.StepAdd(std::move(shot));

            auto export_ = std::make_unique<TNVSSessionCompExport>("Component exported: lblCustomer", false);
            export_->SetTxtExport("object lblCustomer: TLabel\r\n  Caption = 'Customer'\r\nend");
            session.StepAdd(std::move(export_));

            auto tree = std::make_unique<TNVSSessionStepInfoTree>("App Info exported", "json");
            const std::string json = TreeJson();
            TStringStream stream(json);
            session.AddInfoStream(&stream, tree->InfoStreamHeader());
            session.StepAdd(std::move(tree));

            form.Label->SetCaption("Supplier address");
            std::unique_ptr<TBitmap> after = form.Image();
            TRecording recording;
            recording.AddPair(session, "frmKIVOVCL", before.get(), after.get());
            TNVSSessionStepInspector* step = recording.AddStep(session, [](TNVSSessionStepInspector& S) {
                S.SetPropertyName("Caption");
                S.SetPreviousValue("Customer");
                S.SetPropertyValue("Supplier address");
                S.SetCompPath("frmKIVOVCL|lblCustomer");
            });
            WriteStepScreenDiffAnalysis(session, *step);

            if (ABeforeLast) ABeforeLast(live);
            auto bookmark = std::make_unique<TNVSSessionBookmark>("Login fails\r\n");
            session.AddBookmark(std::move(bookmark));
        }
        return live.substr(0, live.size() - 9) + ".kivosess";
    }

    // A copy of the live archive as it was before the bookmark, cut in the middle of its last image
    // (the inspector step's after image): what a program killed while writing it leaves.
    static std::string RecordTorn(const std::string& AFolder) {
        const std::string torn = AFolder + "/killed.kivoinsp";
        Record([&](const std::string& ALive) {
            std::filesystem::copy_file(ALive, torn, std::filesystem::copy_options::overwrite_existing);
            int64_t cut = 0;
            TZipFile zip;
            zip.Open(torn, zmRead);
            for (int i = 0; i < zip.FileCount(); ++i) {
                const TZipHeader h = zip.FileInfo(i);
                if (StartsText("BM/", h.FileName)) cut = h.LocalHeaderOffset + 30 + h.FileName.size() + h.CompressedSize / 2;
            }
            zip.Close();
            std::filesystem::resize_file(torn, static_cast<uintmax_t>(cut));
        });
        return torn;
    }

    static std::string NotAnArchive(const std::string& AFolder) {
        const std::string path = AFolder + "/notes.kivosess";
        TFile::WriteAllText(path, "These are my notes, not a session.\n");
        return path;
    }

    static std::string TreeJson() {
        TTMSFNCTreeView tree(nullptr);
        tree.Columns()->Add()->SetText("Property");
        tree.Columns()->Add()->SetText("Value");
        TTMSFNCTreeViewNode* app = tree.AddNode();
        app->SetText(0, "Application");
        TTMSFNCTreeViewNode* title = tree.AddNode(app);
        title->SetText(0, "Title");
        title->SetText(1, "KIVO VCL Sample");
        TMemoryStream stream;
        tree.SaveSettingsToStream(&stream);
        return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    }
};
