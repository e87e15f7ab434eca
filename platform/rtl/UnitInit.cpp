/*
 * Keeps started units on a function-local stack: a unit is pushed once its Initialize returns and
 * popped before its Finalize runs, so neither a failed start nor a throwing Finalize is finalized
 * again.
 */
#include "rtl/UnitInit.h"

#include <vector>

static std::vector<TUnitInit>& Initialized() {
    static std::vector<TUnitInit> units;
    return units;
}

void RunUnitInitializations(std::initializer_list<TUnitInit> AUnits) {
    for (const TUnitInit& u : AUnits) {
        if (u.Initialize) u.Initialize();
        Initialized().push_back(u);
    }
}

void RunUnitFinalizations() {
    auto& units = Initialized();
    while (!units.empty()) {
        TUnitInit u = units.back();
        units.pop_back();
        if (u.Finalize) u.Finalize();
    }
}
