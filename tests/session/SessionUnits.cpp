// The units this executable's code expects to be initialized, in program order.
#include "TestUnits.h"
#include "model/VCL.NV.Logger.h"

std::vector<const TUnitInit*> TestUnits() { return {&VCL_NV_Logger_Unit}; }
