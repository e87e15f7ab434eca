// Ending the application on SIGTERM, SIGINT and SIGHUP through its message loop, so that the usual
// shutdown runs (forms freed newest first, unit finalizations) instead of the process vanishing.
#pragma once

// Installs the handlers. The first of these signals asks Application to terminate; the handlers
// then go back to the default action, so a second signal during a stalled shutdown ends the
// process as it normally would. Call once the application object exists; calling again does nothing.
void TerminateOnSignals();
