// Explicit unit initialization and finalization, run in the program's unit order at start and in
// reverse at the end. C++ static initializers are never used for registration: their order across
// files is unspecified and unreferenced objects vanish from static libraries.
#pragma once

#include <initializer_list>

struct TUnitInit {
    const char* Name;
    void (*Initialize)();
    void (*Finalize)();
};

// Runs each Initialize in order; remembers the units so that RunUnitFinalizations can undo them.
void RunUnitInitializations(std::initializer_list<TUnitInit> AUnits);
// Runs the Finalize of every initialized unit, last initialized first; safe to call twice.
void RunUnitFinalizations();
