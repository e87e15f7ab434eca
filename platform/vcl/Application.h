// The application object: wraps the toolkit's application and runs the message loop.
#pragma once

#include <functional>
#include <string>

#include "rtl/Classes.h"

class QApplication;
class TCustomForm;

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

    // Creates a component of class T owned by the application, then completes its construction
    // (a form or data module raises OnCreate); the first form created becomes the main form.
    template <class T>
    void CreateForm(T*& AReference) {
        AReference = new T(this);
        if constexpr (requires { AReference->AfterConstruction(); }) AReference->AfterConstruction();
        AfterCreateForm(AReference);
    }

    // The first form created by CreateForm; Run shows it and closing it ends the application.
    // Cleared when that form goes.
    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* AForm);
    bool MainFormOnTaskbar() const { return FMainFormOnTaskbar; }
    void SetMainFormOnTaskbar(bool AValue) { FMainFormOnTaskbar = AValue; }
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool AValue) { FShowMainForm = AValue; }

    void Notification(TComponent* AComponent, TOperation AOperation) override;

    // Called by the message loop's dispatch points; exceptions go to HandleException.
    void Dispatch(TObject* ASender, const std::function<void()>& AHandler);

private:
    void AfterCreateForm(TComponent* AComponent);
    std::string FTitle;
    bool FTerminated = false;
    TCustomForm* FMainForm = nullptr;
    bool FMainFormOnTaskbar = false;
    bool FShowMainForm = true;
};

extern TApplication* Application;

// Creates the toolkit application and the global Application and Screen. Programs call
// InitializePlatform (platform/init), which registers every platform library's classes first.
// AArgc/AArgv must outlive the application.
void InitializeApplication(int& AArgc, char** AArgv);
// Frees Application (and so everything it owns), Screen and the toolkit application.
void FinalizeApplication();
// The component classes and persistent parts of this library that form texts name by class;
// RegisterVclClasses registers them (and the names form texts use for constants and other forms).
// Safe to call again.
std::vector<TClass> VclClasses();
void RegisterVclClasses();

// Runs AHandler, passing any exception to Application->HandleException (or stderr before the
// application exists). Every place where the toolkit calls system code goes through this.
void SafeDispatch(TObject* ASender, const std::function<void()>& AHandler);

// Runs AHandler later on the user-interface thread, through SafeDispatch; callable from any thread.
void QueueOnMainThread(std::function<void()> AHandler);
bool IsMainThread();
