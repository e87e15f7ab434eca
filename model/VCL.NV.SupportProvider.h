// The inspector's window onto the running application: the application object, the executable, the
// forms and data modules (each wrapped in a new repository root), and a snapshot of the displays
// and the forms on them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/VCL.NV.SupportTypes.h"

class TApplication;
class TBitmap;
class TCustomForm;
class TCustomFrame;
class TMonitor;
class TTMSFNCBitmap;

// The root for one form: its components, and those of the frames on it, frames inside frames too.
class TNVSRepoForm : public TNVSRepoRoot {
    KIVO_CLASS(TNVSRepoForm, TNVSRepoRoot)
public:
    // Builds the whole tree.
    explicit TNVSRepoForm(TComponent* AComponent);

    std::string GetDisplayName() const override;
    void TreeComps() override;

    TCustomForm* Form() const;
    bool HasActive() const;
    // Raises Exception "No active control" when the form has none.
    int32_t ActiveHash() const;
    // The form painted into a PNG image; the caller owns it.
    std::unique_ptr<TTMSFNCBitmap> ScreenShot() const;
    // The form painted into a bitmap, not encoded.
    std::unique_ptr<TBitmap> ScreenShotImage() const;
    static std::unique_ptr<TTMSFNCBitmap> EncodePNG(const TBitmap& AImage);

private:
    void CollectComponent(TComponent* AComponent, const char* AFailurePrefix);
    void ExpandFrame(TCustomFrame* AFrame);
};

// The root for one data module: all its components, under the module itself.
class TNVSRepoDataModule : public TNVSRepoRoot {
    KIVO_CLASS(TNVSRepoDataModule, TNVSRepoRoot)
public:
    explicit TNVSRepoDataModule(TComponent* AComponent);

    std::string GetDisplayName() const override;
    void TreeComps() override;
};

// Reads the platform afresh on every call; holds no state.
class TNVSProvider : public TObject {
    KIVO_CLASS(TNVSProvider, TObject)
public:
    // The inspector's own form, which is never inspected.
    static constexpr const char* InspectorFormName = "NVSentroToolForm";
    static bool FilterForm(const std::string& AFormName);

    TApplication* AppComp() const;
    std::string ExecutablePath() const;
    // The program's file name without the extension that executables carry: "KIVO.VCL" for
    // ".../KIVO.VCL" and for ".../KIVO.VCL.exe". Programs here have no extension, so a dot in
    // their name is part of it.
    std::string ApplicationName() const;
    static std::string ApplicationNameOf(const std::string& AExecutablePath);
    std::string WorkingDirectory() const;

    std::vector<std::unique_ptr<TNVSRepoForm>> ListForms() const;
    std::vector<std::unique_ptr<TNVSRepoDataModule>> ListDataModules() const;
    // The data modules, then the unfiltered forms, without building roots.
    std::vector<TComponent*> ListRootComps() const;

private:
    std::vector<TComponent*> DataModuleComps() const;
    std::vector<TCustomForm*> UnfilteredForms() const;
};

// One display, as it was when the snapshot was taken (the screen object replaces its monitor objects
// when the display configuration changes).
class TNVSDisplayInfo : public TObject {
    KIVO_CLASS(TNVSDisplayInfo, TObject)
public:
    // AMonitor may be nullptr: a display that could not be determined.
    explicit TNVSDisplayInfo(TMonitor* AMonitor);
    // The monitor object while the screen object keeps it, else nullptr.
    TMonitor* Monitor() const;
    bool Primary() const { return FPrimary; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The monitor's number; -1 without a monitor.
    int DisplayNum() const { return FDisplayNum; }

private:
    TWeakRef<TMonitor> FMonitor;
    bool FPrimary = false;
    int FWidth = 0;
    int FHeight = 0;
    int FDisplayNum = -1;
};

// One form and the display it is on.
class TNVSFormInfo : public TObject {
    KIVO_CLASS(TNVSFormInfo, TObject)
public:
    explicit TNVSFormInfo(TCustomForm* AForm);
    void AssignMonitor(TMonitor* AMonitor);

    TCustomForm* Form() const;
    TNVSDisplayInfo* DisplayInfo() const { return FDisplayInfo.get(); }
    int Width() const;
    int Height() const;
    int ClientWidth() const;
    int ClientHeight() const;
    // Name + ":" + class name, without blanks.
    std::string FormName() const;

private:
    TCustomForm* LiveForm() const;
    TWeakRef<TCustomForm> FForm;
    std::unique_ptr<TNVSDisplayInfo> FDisplayInfo;
};

// A snapshot of the displays and of the forms on them, taken when created.
class TNVSScreenInfo : public TObject {
    KIVO_CLASS(TNVSScreenInfo, TObject)
public:
    TNVSScreenInfo();
    void LoadInfo();

    const std::map<int, std::unique_ptr<TNVSDisplayInfo>>& DisplayInfo() const { return FDisplayInfo; }
    const std::vector<std::unique_ptr<TNVSFormInfo>>& FormInfo() const { return FFormInfo; }
    // Appends the form infos on ADisplayInfo's display to ADisplayList (which does not own them);
    // returns how many.
    int FormsByDisplay(const TNVSDisplayInfo* ADisplayInfo, std::vector<TNVSFormInfo*>& ADisplayList) const;

private:
    std::map<int, std::unique_ptr<TNVSDisplayInfo>> FDisplayInfo;
    std::vector<std::unique_ptr<TNVSFormInfo>> FFormInfo;
};
