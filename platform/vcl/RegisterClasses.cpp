// One place that registers the platform's component classes, called from InitializePlatform.
#include "vcl/Application.h"
#include "vcl/DataModule.h"
#include "vcl/Forms.h"
#include "vcl/Timer.h"

void RegisterVclClasses() {
    RegisterClasses({
        TApplication::ClassInfo(),
        TScreen::ClassInfo(),
        TDataModule::ClassInfo(),
        TTimer::ClassInfo(),
    });
}
