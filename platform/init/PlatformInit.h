// The platform's one entry point: above rtl, vcl, data and fnc, so it registers all four alike
// before the application object exists. Programs and test mains call these, nothing below them.
#pragma once

#include <vector>

#include "rtl/System.h"

// Registers the classes of every platform library, then creates the toolkit application, Screen and
// Application. Call once at program start, before any unit initialization. AArgc/AArgv must outlive
// the application.
void InitializePlatform(int& AArgc, char** AArgv);
// Frees Application (and everything it owns), Screen and the toolkit application.
void FinalizePlatform();

// Registers the classes of rtl, vcl, data and fnc, each through its own registration; safe to call
// again. InitializePlatform calls it.
void RegisterPlatformClasses();
// Every class RegisterPlatformClasses registers, library by library.
std::vector<TClass> PlatformClasses();
