// Shared fixture of the tool tests: the sample's main form and a data module read from their form
// texts, the inspector's window with a detail pane, a private temporary folder for the session
// archive, the tool units registered as the program does, and readers of the finished archive.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SampleHost.h"
#include "TestSupport.h"
#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "model/VCL.NVKIVO.Repository.h"

class TNVSSession;

namespace tools_test {

class ToolsFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs the tool units' initializations (as the program's start-up), builds the repository
    // and the detail pane.
    void Build();
    TNVCVDetailTab* Open(TComponent* AComponent);
    TNVSupportRepoCompRef* ItemOf(TComponent* AComponent) const;
    TComponent* HostComponent(const std::string& AName) const { return Host->FindComponent(AName); }
    // The tool instance of class T on the tab, or nullptr.
    template <class T>
    static T* Tool(TNVCVDetailTab* ATab) {
        for (auto& [page, tool] : ATab->Tools())
            if (auto* t = dynamic_cast<T*>(tool.get())) return t;
        return nullptr;
    }
    static std::vector<std::string> PageCaptions(TNVCVDetailTab* ATab);
    // Shows the window on the tab's tool page and saves it as a PNG in the test output folder.
    void Snapshot(TNVCVDetailTab* ATab, const std::string& ACaption, const std::string& AFileName);
    // Frees the repository (the session finishes its archive) and answers the archive's path.
    std::string FinishSession();
    static std::vector<std::string> TakeLog();

    TSampleMainForm* Host = nullptr;
    TdmToolsHost* Module = nullptr;
    TForm* Window = nullptr;
    TNVLayout* Layout = nullptr;
    std::unique_ptr<TNVSRepository> Repository;
    std::unique_ptr<TNVCVDetailPane> Pane;
    std::vector<std::unique_ptr<TNVCVDetailTab>> Tabs;
    std::string TempDir;

private:
    std::optional<ScopedTmpDir> FTmp;
};

}  // namespace tools_test
