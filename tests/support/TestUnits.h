// The units a test executable's code expects to be initialized, in program order. Every test
// executable defines TestUnits once, in its folder's *Units.cpp; the test main runs their
// initializations before the first test and their finalizations, in reverse, after the last one, as
// a program does around its message loop. No static initializer is involved.
#pragma once

#include <vector>

#include "rtl/UnitInit.h"

std::vector<const TUnitInit*> TestUnits();
