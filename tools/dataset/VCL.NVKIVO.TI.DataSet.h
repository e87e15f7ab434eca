// Unit VCL.NVKIVO.TI.DataSet: the data tools. The data grid with export, the DataSet grid tool on
// every data set, the query tool and the database browser on every engine connection. The unit's
// initialization registers its transforms: the connection's, the engine data set's, the data set's.
#pragma once

#include "VCL.NVKIVO.TI.DataSet.Browser.h"
#include "VCL.NVKIVO.TI.DataSet.DataGrid.h"
#include "VCL.NVKIVO.TI.DataSet.Grid.h"
#include "VCL.NVKIVO.TI.DataSet.MetaInfo.h"
#include "VCL.NVKIVO.TI.DataSet.Query.h"
#include "rtl/UnitInit.h"

extern const TUnitInit VCL_NVKIVO_TI_DataSet_Unit;
