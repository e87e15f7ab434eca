// The units this executable's code expects to be initialized: none, each test makes its own logger.
#include "TestUnits.h"

std::vector<const TUnitInit*> TestUnits() { return {}; }
