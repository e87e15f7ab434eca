// The tool units in the order in which a program initializes them: the application transform,
// then the object transform, the data tools, then the FNC control transform. The order decides
// the order of the pages on a component's tab.
#pragma once

#include <vector>

#include "rtl/UnitInit.h"

std::vector<const TUnitInit*> KivoToolUnits();
