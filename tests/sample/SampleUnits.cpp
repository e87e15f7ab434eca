// The units the sample program initializes, in its order.
#include "SampleUnits.h"
#include "TestUnits.h"
#include "inspector/VCL.NV.KIVO.DT.Sentro.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Registry.h"
#include "tools/VCL.NVKIVO.Tools.h"

// Puts the logger and the registry ahead of whatever KivoToolUnits returns, then the inspector
// unit, with the sample's own unit last; the pointers refer to existing unit objects.
std::vector<const TUnitInit*> TestUnits() {
    std::vector<const TUnitInit*> units = {&VCL_NV_Logger_Unit, &VCL_NVKIVO_Registry_Unit};
    for (const TUnitInit* unit : KivoToolUnits()) units.push_back(unit);
    units.insert(units.end(), {&VCL_NV_KIVO_DT_Sentro_Unit, &KIVO_Sample_Unit});
    return units;
}
