// The sample's own unit: registers its classes and form texts so that the program can create them.
#pragma once

#include "rtl/UnitInit.h"

extern const TUnitInit KIVO_Sample_Unit;
