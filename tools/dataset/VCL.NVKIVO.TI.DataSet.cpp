/*
 * Hands the connection, engine data set and plain data set transforms to the plugin registry
 * through the unit's start-up function.
 */
#include "VCL.NVKIVO.TI.DataSet.h"

#include "model/VCL.NVKIVO.Registry.h"

const TUnitInit VCL_NVKIVO_TI_DataSet_Unit = {
    "VCL.NVKIVO.TI.DataSet",
    [] {
        PluginRegistry()->AddTransform(std::make_unique<TNVKIVOTxTFDConnection>());
        PluginRegistry()->AddTransform(std::make_unique<TNVKIVOTxTFDDataSet>());
        PluginRegistry()->AddTransform(std::make_unique<TNVKIVOTxTDataSet>());
    },
    nullptr,
};
