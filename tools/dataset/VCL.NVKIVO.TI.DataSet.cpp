#include "VCL.NVKIVO.TI.DataSet.h"

#include "model/VCL.NVKIVO.Registry.h"

const TUnitInit VCL_NVKIVO_TI_DataSet_Unit = {
    "VCL.NVKIVO.TI.DataSet",
    [] {
        PluginRegistry()->AddTransform(new TNVKIVOTxTFDConnection);
        PluginRegistry()->AddTransform(new TNVKIVOTxTFDDataSet);
        PluginRegistry()->AddTransform(new TNVKIVOTxTDataSet);
    },
    nullptr,
};
