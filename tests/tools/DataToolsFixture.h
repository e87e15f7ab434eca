// Shared fixture of the data tools' tests: the sample's own data module, read from its form text
// (the sales database with its views and XmY, the memory table, the client data set), with a table,
// an index and a query whose names hold blanks and a second connection added, the inspector's
// window with a detail pane over a repository built with the data tools' transforms, a save dialog
// that answers from the test, and the log lines written.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/DBClient.h"
#include "data/FDDataSet.h"
#include "dmKivoVCLU.h"
#include "fnc/TMSFNCUtils.h"
#include "inspector/VCL.NV.Layout.h"
#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "tools/dataset/VCL.NVKIVO.TI.DataSet.h"
#include "vcl/DataModule.h"
#include "vcl/Forms.h"

namespace tools_test {

// Stands in for the Object Plus descriptor that field items carry.
class TTestObjectPlus : public TNVKIVOPluginInspectTool {
    KIVO_CLASS(TTestObjectPlus, TNVKIVOPluginInspectTool)
public:
    using TNVKIVOPluginInspectTool::TNVKIVOPluginInspectTool;
    std::unique_ptr<TNVKIVOPluginToolInstance> InitToolUI(TNVKIVOPluginInspectorCVInfo*) override { return nullptr; }
};

// Values that every export format must carry through: markup, quotes, commas, line breaks.
extern const std::vector<std::string> TrickyNotes;

class DataToolsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the repository (after the test adjusted the module) and the detail pane.
    void BuildInspector();
    // Opens the component's detail tab and returns its tool instance of class T.
    template <class T>
    T* OpenTool(TComponent* AComponent) {
        TNVCVDetailTab* tab = Open(AComponent);
        for (auto& [page, tool] : tab->Tools())
            if (auto* found = dynamic_cast<T*>(tool.get())) {
                tab->TabControl()->SetActivePage(page);
                return found;
            }
        return nullptr;
    }
    TNVCVDetailTab* Open(TComponent* AComponent);
    TNVSupportRepoCompRef* ItemOf(TComponent* AComponent) const;
    // Runs the message loop until ADone answers true or ATimeoutMs pass; returns ADone().
    static bool RunUntil(const std::function<bool()>& ADone, int ATimeoutMs = 10000);
    // Saves the inspector window as a PNG in the test output folder.
    void Shot(const std::string& AName);
    static std::vector<std::string> TakeLog();
    static bool Has(const std::vector<std::string>& ALines, const std::string& ALine);
    static int Count(const std::vector<std::string>& ALines, const std::string& ALine);
    // Runs a command line; returns its exit code and its standard output in AOutput.
    static int Run(const std::string& ACommand, std::string* AOutput = nullptr);

    // The sample's own data module, read from its form text, with the parts AddTestParts adds.
    ::TdmKIVO* Module = nullptr;
    template <class T>
    T* Get(const char* AName) const {
        return dynamic_cast<T*>(Module->FindComponent(AName));
    }
    TForm* Window = nullptr;
    TNVLayout* Layout = nullptr;
    std::unique_ptr<TNVSRepository> Repository;
    std::unique_ptr<TNVCVDetailPane> Pane;
    std::vector<std::unique_ptr<TNVCVDetailTab>> Tabs;
    std::string TempDir;
    // What the save dialog answers: the path (empty: the proposed one) and whether it confirms.
    std::string DialogPath;
    bool DialogConfirms = true;
    std::vector<TTMSFNCFileDialogRequest> DialogRequests;

private:
    std::optional<ScopedTmpDir> FTmp;
    TTMSFNCFileDialogHandler FOldDialog;
};

}  // namespace tools_test
