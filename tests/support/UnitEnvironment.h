// Runs units' initializations before the first test of an executable and their finalizations,
// in reverse, after the last one, as a program does around its message loop. A test folder whose
// code needs the global Logger (or another unit's globals) registers its units once:
//     static const bool units = RegisterTestUnits({&VCL_NV_Logger_Unit});
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "rtl/UnitInit.h"

class TUnitsEnvironment : public ::testing::Environment {
public:
    explicit TUnitsEnvironment(std::vector<const TUnitInit*> AUnits) : FUnits(std::move(AUnits)) {}
    void SetUp() override {
        for (const TUnitInit* u : FUnits)
            if (u->Initialize) u->Initialize();
    }
    void TearDown() override {
        for (auto it = FUnits.rbegin(); it != FUnits.rend(); ++it)
            if ((*it)->Finalize) (*it)->Finalize();
    }

private:
    std::vector<const TUnitInit*> FUnits;
};

inline bool RegisterTestUnits(std::vector<const TUnitInit*> AUnits) {
    ::testing::AddGlobalTestEnvironment(new TUnitsEnvironment(std::move(AUnits)));
    return true;
}
