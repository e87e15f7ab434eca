// Shared fixture of the inspector window tests: a host form and data module read from form-file
// texts, the inspector's own window (the owner of every inspector control), a private temporary
// folder for the session archive, test tools attached by transforms, and the log lines written.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "inspector/VCL.NV.Layout.h"
#include "inspector/VCL.NVKIVO.PluginTypes.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "vcl/DataModule.h"
#include "vcl/Forms.h"

namespace inspector_test {

// The host: a panel with two buttons and a nameless label, an edit, a timer.
class TfrmInspHost : public TForm {
    KIVO_CLASS(TfrmInspHost, TForm)
public:
    explicit TfrmInspHost(TComponent* AOwner);
};

class TdmInspHost : public TDataModule {
    KIVO_CLASS(TdmInspHost, TDataModule)
public:
    explicit TdmInspHost(TComponent* AOwner);
};

// What a test tool does when the framework builds it.
enum class TToolBehaviour { Works, FailsInInit, FailsInInitToolUI, ReturnsNothing };

// A tool descriptor made for tests: its caption and its behaviour.
class TTestInspectTool : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TTestInspectTool, TNVKIVOPluginInspectTool)
public:
    TTestInspectTool(TNVSupportRepoCompRef* ARefComp, std::string ACaption, TToolBehaviour ABehaviour = TToolBehaviour::Works)
        : TNVKIVOPluginInspectTool(ARefComp), Caption(std::move(ACaption)), Behaviour(ABehaviour) {}
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo* AInspectorCVInfo) override;

    std::string Caption;
    TToolBehaviour Behaviour;
};

// A descriptor that is not a plugin tool: the pane must skip it.
class TTestPlainTool : public TNVSInspectToolBase {
    KIVO_CLASS(TTestPlainTool, TNVSInspectToolBase)
public:
    using TNVSInspectToolBase::TNVSInspectToolBase;
};

// The instance of a test tool: a label naming the component in the client area, a "Refresh"
// button and a help button in the tool bar, "Ready" in the status bar.
class TTestToolInstance : public TNVKIVOPluginToolInstance {
    KIVO_CLASS(TTestToolInstance, TNVKIVOPluginToolInstance)
public:
    TTestToolInstance(TNVSInspectToolBase* AToolInfo, TNVKIVOInspectorCVInfo* AInspectorCVInfo);
    void InitToolInstance() override;
    std::string DisplayName() const override { return FCaption; }

private:
    std::string FCaption;
    TToolBehaviour FBehaviour;
};

// Attaches test tools to the components of one class (and its descendants): AMake adds them.
class TTxTestTools : public TNVKIVOPluginTransform {
    KIVO_CLASS(TTxTestTools, TNVKIVOPluginTransform)
public:
    using TMake = std::function<void(TNVSupportRepoCompRef* AItem)>;
    TTxTestTools(TClass AClass, TMake AMake) : TNVKIVOPluginTransform(AClass), FMake(std::move(AMake)) {}

protected:
    void DoTransform() override { FMake(FRepoComponent); }

private:
    TMake FMake;
};

class InspectorFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Registers a transform that attaches tools to AClass's components (before BuildRepository).
    static void AddTools(TClass AClass, TTxTestTools::TMake AMake);
    // "Object Plus" on every component and "App Info" on the application, as the real tools do.
    static void AddStandardTools();
    TNVSRepository& BuildRepository();
    // Replaces the inspector's window (and its layout) by a fresh one, as a new run of the program has.
    void NewWindow();

    // The item of a component of the host form (or the application reference for Application).
    TNVSupportRepoCompRef* ItemOf(TComponent* AComponent) const;
    TComponent* HostComponent(const std::string& AName) const { return Host->FindComponent(AName); }
    // Log lines written since the last call, oldest first.
    static std::vector<std::string> TakeLog();
    static int Count(const std::vector<std::string>& ALines, const std::string& ALine);
    static bool Has(const std::vector<std::string>& ALines, const std::string& ALine) { return Count(ALines, ALine) > 0; }

    TfrmInspHost* Host = nullptr;
    TdmInspHost* Module = nullptr;
    TForm* Window = nullptr;    // the inspector's window, named as the provider filters it
    TNVLayout* Layout = nullptr;  // its client area
    std::unique_ptr<TNVSRepository> Repository;
    std::string TempDir;

private:
    std::optional<ScopedTmpDir> FTmp;
};

}  // namespace inspector_test
