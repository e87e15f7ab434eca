/*
 * Collects the addresses of the tool units in a vector; it only lists them and leaves running them
 * to the caller.
 */
#include "tools/VCL.NVKIVO.Tools.h"

#include "tools/Application/VCL.NVKIVO.TI.Application.h"
#include "tools/FNCControl/VCL.NVKIVO.TI.FNCControl.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"
#include "tools/dataset/VCL.NVKIVO.TI.DataSet.h"

std::vector<const TUnitInit*> KivoToolUnits() {
    return {&VCL_NVKIVO_TI_Application_Unit, &VCL_NVKIVO_TI_ObjectInspector_Unit, &VCL_NVKIVO_TI_DataSet_Unit,
            &VCL_NVKIVO_TI_FNCControl_Unit};
}
