// The application object: wraps the toolkit's application and runs the message loop.
#pragma once

#include <functional>
#include <string>

#include "rtl/Classes.h"

class QApplication;

KIVO_EVENT_TYPE(TExceptionEvent, TObject*, const Exception&);

class TApplication : public TComponent {
    KIVO_CLASS(TApplication, TComponent)
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    void Initialize() {}
    // Runs the message loop until Terminate; then frees what the application owns, newest first.
    void Run();
    // Handles every pending event and returns.
    void ProcessMessages();
    // Runs the loop for about AMilliseconds (tests and modal waits).
    void ProcessMessagesFor(int AMilliseconds);
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Application-level exception handling: OnException when set, otherwise the message goes to the
    // error output and to ShowExceptionHook. Never lets an exception reach the toolkit.
    void HandleException(TObject* ASender, const Exception& AException);
    void HandleException(TObject* ASender, const std::exception& AException);
    TExceptionEvent OnException;
    // How the message is shown to the user; tests replace it. Default: a message box when a display
    // exists, nothing on the offscreen platform.
    std::function<void(const std::string&)> ShowExceptionHook;

    std::string Title() const { return FTitle; }
    void SetTitle(const std::string& AValue) { FTitle = AValue; }
    std::string ExeName() const;

    // Creates a component of class T owned by the application; the first form created becomes the
    // main form (see Forms.h).
    template <class T>
    void CreateForm(T*& AReference) {
        AReference = new T(this);
        AfterCreateForm(AReference);
    }

    // Called by the message loop's dispatch points; exceptions go to HandleException.
    void Dispatch(TObject* ASender, const std::function<void()>& AHandler);

    // Hook for the forms layer: decides which created component becomes the main form.
    std::function<void(TComponent*)> AfterCreateFormHook;

private:
    void AfterCreateForm(TComponent* AComponent) {
        if (AfterCreateFormHook) AfterCreateFormHook(AComponent);
    }
    std::string FTitle;
    bool FTerminated = false;
};

extern TApplication* Application;

// Creates the toolkit application and the global Application. Call once, before any unit
// initialization that creates timers or controls. AArgc/AArgv must outlive the application.
void InitializePlatform(int& AArgc, char** AArgv);
// Frees Application (and so everything it owns) and the toolkit application.
void FinalizePlatform();

// Runs AHandler, passing any exception to Application->HandleException (or stderr before the
// application exists). Every place where the toolkit calls system code goes through this.
void SafeDispatch(TObject* ASender, const std::function<void()>& AHandler);

// Runs AHandler later on the user-interface thread, through SafeDispatch; callable from any thread.
void QueueOnMainThread(std::function<void()> AHandler);
bool IsMainThread();
