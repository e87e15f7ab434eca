/*
 * Brings the platform up and down: the four libraries register their classes before the
 * application is created.
 */
#include "init/PlatformInit.h"

#include "data/DB.h"
#include "fnc/TMSFNCCustomControl.h"
#include "rtl/Classes.h"
#include "vcl/Application.h"

void RegisterPlatformClasses() {
    RegisterRtlClasses();
    RegisterVclClasses();
    RegisterDataClasses();
    RegisterFncClasses();
}

std::vector<TClass> PlatformClasses() {
    std::vector<TClass> classes;
    // A library added to RegisterPlatformClasses must be added here too, as nothing else ties the
    // two lists together.
    for (const std::vector<TClass>& library : {RtlClasses(), VclClasses(), DataClasses(), FncClasses()})
        classes.insert(classes.end(), library.begin(), library.end());
    return classes;
}

void InitializePlatform(int& AArgc, char** AArgv) {
    RegisterPlatformClasses();
    InitializeApplication(AArgc, AArgv);
}

void FinalizePlatform() { FinalizeApplication(); }
