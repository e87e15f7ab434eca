// The units this executable's code expects to be initialized, in program order.
#include "SampleUnits.h"
#include "TestUnits.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"

// The sample's unit registers its data module's class and form text, which the data tools' tests use.
std::vector<const TUnitInit*> TestUnits() { return {&VCL_NV_Logger_Unit, &VCL_NVKIVO_Registry_Unit, &KIVO_Sample_Unit}; }
