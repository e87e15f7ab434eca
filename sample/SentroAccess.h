// What the sample program and its tour ask of the inspector, in one place: the window when it is
// open, its controller and the session it keeps.
#pragma once

class TForm;
class TNVCVSentro;
class TNVSSession;

// The open inspector window, or nullptr.
TForm* SentroWindow();
// The controller of the open inspector window (its tree, detail pane and tool bar), or nullptr.
TNVCVSentro* SentroController();
// The session of the open inspector window, or nullptr.
TNVSSession* SentroSession();
