// The run-time library's classes that texts name by class.
#include "rtl/Classes.h"
#include "rtl/StringList.h"

std::vector<TClass> RtlClasses() {
    return {TComponent::ClassInfo(), TStringList::ClassInfo(), TCollection::ClassInfo()};
}

void RegisterRtlClasses() { RegisterClasses(RtlClasses()); }
