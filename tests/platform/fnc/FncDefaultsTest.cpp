// Every declared default of the tree view, table view and mark-up text classes (and of the objects
// they publish) is the value a fresh instance has: form texts leave such values out.
#include <gtest/gtest.h>

#include <memory>

#include "fnc/TMSFNCHTMLText.h"
#include "fnc/TMSFNCTableView.h"
#include "fnc/TMSFNCTreeView.h"

namespace {

void CheckDefaults(const TObject* AObject, const std::string& APath, int ADepth) {
    for (const TPropInfo* p : GetPropList(AObject)) {
        if (!p->IsReadable()) continue;
        const std::string where = APath + "." + p->Name;
        if (p->Kind() == tkClass) {
            TObject* value = GetObjectProp(AObject, p->Name);
            if (value && ADepth < 3 && !dynamic_cast<TComponent*>(value) && !dynamic_cast<TCollection*>(value))
                CheckDefaults(value, where, ADepth + 1);
            continue;
        }
        if (!p->HasDefault) continue;
        EXPECT_EQ(GetOrdProp(AObject, p->Name), p->Default) << where;
    }
}

}  // namespace

TEST(FncDefaults, DeclaredDefaultsAreThoseOfAFreshInstance) {
    for (TClass cls : {TTMSFNCHTMLText::ClassInfo(), TTMSFNCTreeView::ClassInfo(), TTMSFNCTreeViewColumn::ClassInfo(),
                       TTMSFNCTreeViewNode::ClassInfo(), TTMSFNCTreeViewNodeValue::ClassInfo(), TTMSFNCTableView::ClassInfo(),
                       TTMSFNCTableViewItem::ClassInfo()}) {
        ASSERT_EQ(GetClass(cls->Name), cls) << cls->Name << " is registered";
        std::unique_ptr<TObject> instance(cls->Create(nullptr));
        CheckDefaults(instance.get(), cls->Name, 0);
    }
}
