// The units this executable's code expects to be initialized: the test classes and form texts that
// several test files read. (Their headers declare them too, but cannot share one file: the streaming
// test classes bring enumerations of their own that clash with the platform's.)
#include "TestUnits.h"

extern const TUnitInit StreamingTestClasses_Unit;  // rtl/StreamingTestClasses.h
extern const TUnitInit SampleLayout_Unit;          // vcl/SampleLayout.h

std::vector<const TUnitInit*> TestUnits() { return {&StreamingTestClasses_Unit, &SampleLayout_Unit}; }
