// The inspector opened in the sample program: the tool units are initialized with the program's
// units, so the sample's components get their tool pages, and Object Plus reaches back into the tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "dmKivoVCLU.h"
#include "frmKivoVCLU.h"
#include "inspector/VCL.NV.KIVO.Sentro.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/SysUtils.h"
#include "tools/VCL.NVKIVO.Tools.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"
#include "vcl/Application.h"

namespace {

class SampleInspector : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        FHadTmp = tmp != nullptr;
        if (tmp) FOldTmp = tmp;
        setenv("TMPDIR", MakeTempDir("kivo-sample-inspector").c_str(), 1);  // the session archive goes here
        // Each window's repository takes the registered transforms; register them again for this one,
        // as the program's start-up does once.
        { TNVKIVOTransformClasses drain; }
        for (const TUnitInit* unit : KivoToolUnits()) unit->Initialize();
        Application->CreateForm(dmKIVO);
        Application->CreateForm(frmKIVOVCL);
        frmKIVOVCL->Show();
        TNVKIVOSentroAPI::ShowSentro();
        TNVKIVOSentroForm* window = TNVKIVOSentroAPI::FindSentroForm();
        ASSERT_NE(window, nullptr);
        CV = window->UITools();
        ASSERT_NE(CV, nullptr);
    }
    void TearDown() override {
        delete TNVKIVOSentroAPI::FindSentroForm();
        delete frmKIVOVCL;
        delete dmKIVO;
        { TNVKIVOTransformClasses drain; }
        if (FHadTmp)
            setenv("TMPDIR", FOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    static std::string Key(TComponent* AComponent) { return IntToStr(AComponent->GetHashCode()); }
    // Inspects the component as a click on its node does and answers its tab.
    TNVCVDetailTab* Inspect(TComponent* AComponent) const {
        CV->SentroProxy()->SwitchToHash(Key(AComponent));
        return CV->TabOf(Key(AComponent));
    }
    static std::vector<std::string> PageCaptions(TNVCVDetailTab* ATab) {
        std::vector<std::string> captions;
        for (int i = 0; i < ATab->TabControl()->PageCount(); ++i) captions.push_back(ATab->TabControl()->Page(i)->Text());
        return captions;
    }
    static bool Has(const std::vector<std::string>& AList, const std::string& AText) {
        for (const std::string& s : AList)
            if (s == AText) return true;
        return false;
    }

    TNVCVSentro* CV = nullptr;

private:
    bool FHadTmp = false;
    std::string FOldTmp;
};

TEST_F(SampleInspector, ComponentsGetTheirToolPages) {
    struct TCase {
        TComponent* Component;
        std::vector<std::string> Pages;
    };
    const TCase cases[] = {
        {frmKIVOVCL, {"Object Plus"}},
        {frmKIVOVCL->FindComponent("DBGrid1"), {"Object Plus"}},
        {dmKIVO->FindComponent("ClientDataSetSalesInfo"), {"Object Plus", "DataSet Grid"}},
        {dmKIVO->FindComponent("FDQuerySales"), {"Object Plus", "DataSet Grid"}},
        {dmKIVO->FindComponent("FDConnection"), {"Object Plus", "Query Tool", "DB Browser"}},
        {dmKIVO->FindComponent("FDMemTableYear"), {"Object Plus"}},
    };
    for (const TCase& c : cases) {
        ASSERT_NE(c.Component, nullptr);
        SCOPED_TRACE(c.Component->Name());
        TNVCVDetailTab* tab = Inspect(c.Component);
        ASSERT_NE(tab, nullptr);
        const std::vector<std::string> pages = PageCaptions(tab);
        for (const std::string& page : c.Pages) EXPECT_TRUE(Has(pages, page)) << page;
        int objectPlus = 0;
        for (const std::string& page : pages) objectPlus += page == "Object Plus";
        EXPECT_EQ(objectPlus, 1);  // a field is reached by two transforms but gets one page
    }
}

TEST_F(SampleInspector, TheApplicationTabHasItsToolsInFrontOfObjectPlus) {
    TNVCVDetailTab* tab = CV->TabOf(CV->TreeDisp()->AppNode()->DBKey());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(PageCaptions(tab), (std::vector<std::string>{"App Info", "Screen Info", "App Comps", "Object Plus"}));
}

TEST_F(SampleInspector, ObjectPlusInspectsAPropertysComponentInTheTree) {
    TComponent* grid = frmKIVOVCL->FindComponent("DBGrid1");
    TComponent* source = frmKIVOVCL->FindComponent("DataSource1");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(source, nullptr);
    TNVCVDetailTab* tab = Inspect(grid);
    ASSERT_NE(tab, nullptr);
    TNVKIVOToolInstTObjectInspector* tool = nullptr;
    for (const auto& [page, instance] : tab->Tools())
        if (auto* plus = dynamic_cast<TNVKIVOToolInstTObjectInspector*>(instance.get())) tool = plus;
    ASSERT_NE(tool, nullptr);
    TTMSFNCObjectInspectorNode* node = tool->OIProperties()->FindNode("DataSource");
    ASSERT_NE(node, nullptr);

    // The "..." button of DataSource selects the data source's node instead of an editor window.
    EXPECT_FALSE(tool->OIProperties()->OpenObjectEditor(node));
    ASSERT_NE(CV->TabOf(Key(source)), nullptr);
    EXPECT_EQ(CV->TreeDisp()->TV()->SelectedNode()->DBKey(), Key(source));
}

}  // namespace
