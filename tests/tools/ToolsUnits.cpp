// The units this executable's code expects to be initialized, in program order.
#include "UnitEnvironment.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"

static const bool units = RegisterTestUnits({&VCL_NV_Logger_Unit, &VCL_NVKIVO_Registry_Unit});
