// What the sample program and its tour ask of the inspector, in one place: the window when it is
// open and the session it keeps.
#pragma once

class TForm;
class TNVSSession;

// The open inspector window, or nullptr.
TForm* SentroWindow();
// The session of the open inspector window, or nullptr.
TNVSSession* SentroSession();
