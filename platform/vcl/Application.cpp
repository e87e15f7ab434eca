/*
 * Creates and destroys the QApplication, the global Application and Screen, and runs the event
 * loop between the two steps. InitializeApplication must come first: without QtApp the loop
 * functions do nothing and queued handlers are dropped. Code called from events enters through
 * SafeDispatch, which hands it to Dispatch, and what it throws ends in HandleException.
 */
#include "vcl/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vcl/Forms.h"

TApplication* Application = nullptr;

namespace {
QApplication* QtApp = nullptr;

// These two Qt platforms show no windows, so a modal message box there would wait for a click that
// cannot come.
bool HasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}
}  // namespace

KIVO_BEGIN_CLASS(TApplication, "Vcl.Forms")
    KIVO_PROP(Title);
    KIVO_PROP_RO(MainForm);
    KIVO_PROP(MainFormOnTaskbar).Default(false);
    KIVO_PROP(ShowMainForm).Default(true);
    KIVO_PROP_FIELD(OnException);
KIVO_END_CLASS

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
    ShowExceptionHook = [](const std::string& AMessage) {
        if (HasDisplay()) QMessageBox::critical(nullptr, QString::fromStdString(Application ? Application->Title() : ""), QString::fromStdString(AMessage));
    };
}

TApplication::~TApplication() = default;

void TApplication::Run() {
    // A second Run after Terminate starts with the flag cleared.
    FTerminated = false;
    if (FMainForm && FShowMainForm) FMainForm->Show();
    if (QtApp) QtApp->exec();
}

void TApplication::SetMainForm(TCustomForm* AForm) {
    if (FMainForm == AForm) return;
    // The free notification moves along with the pointer, so that Notification hears of the
    // current main form.
    if (FMainForm) RemoveFreeNotification(FMainForm);
    FMainForm = AForm;
    if (FMainForm) FreeNotification(FMainForm);
}

void TApplication::Notification(TComponent* AComponent, TOperation AOperation) {
    TComponent::Notification(AComponent, AOperation);
    // Without this, FMainForm would dangle and the next Run would call Show on a freed form.
    if (AOperation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::AfterCreateForm(TComponent* AComponent) {
    // Once the main form has been freed, the next form created takes its place.
    if (FMainForm) return;
    // A data module cannot be the main form.
    if (auto* form = dynamic_cast<TCustomForm*>(AComponent)) SetMainForm(form);
}

void TApplication::ProcessMessages() {
    if (QtApp) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::ProcessMessagesFor(int AMilliseconds) {
    if (!QtApp) return;
    QElapsedTimer t;
    t.start();
    // The time is checked only between rounds, so a slow handler stretches the wait. With
    // AMilliseconds at 0 or below no events are processed.
    while (t.elapsed() < AMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

void TApplication::Terminate() {
    FTerminated = true;
    // This only asks the loop to end; the caller keeps running after Terminate returns.
    if (QtApp) QCoreApplication::exit(0);
}

std::string TApplication::ExeName() const {
    if (QtApp) return QCoreApplication::applicationFilePath().toStdString();
    return {};
}

void TApplication::HandleException(TObject* ASender, const Exception& AException) {
    if (OnException) {
        OnException(ASender, AException);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", AException.ClassName(), AException.Message.c_str());
    if (ShowExceptionHook) ShowExceptionHook(AException.Message);
}

void TApplication::HandleException(TObject* ASender, const std::exception& AException) {
    // OnException takes an Exception, so others are wrapped. Only the text of what() survives, not
    // the original type.
    HandleException(ASender, Exception(AException.what()));
}

void TApplication::Dispatch(TObject* ASender, const std::function<void()>& AHandler) {
    try {
        AHandler();
    } catch (const Exception& e) {
        HandleException(ASender, e);
    } catch (const std::exception& e) {
        HandleException(ASender, e);
    }
}

void SafeDispatch(TObject* ASender, const std::function<void()>& AHandler) {
    if (Application) {
        Application->Dispatch(ASender, AHandler);
        return;
    }
    try {
        AHandler();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unhandled exception: %s\n", e.what());
    }
}

void QueueOnMainThread(std::function<void()> AHandler) {
    if (!QtApp) return;
    // The queued connection posts the handler even when the caller is already on the main thread,
    // so it never runs before this function returns.
    QMetaObject::invokeMethod(QtApp, [h = std::move(AHandler)] { SafeDispatch(nullptr, h); }, Qt::QueuedConnection);
}

bool IsMainThread() { return QtApp && QThread::currentThread() == QtApp->thread(); }

void InitializeApplication(int& AArgc, char** AArgv) {
    // Qt needs its application object before any widget exists, hence the order. Objects already
    // present are kept.
    if (!QtApp) QtApp = new QApplication(AArgc, AArgv);
    if (!Screen) Screen = new TScreen(nullptr);
    if (!Application) Application = new TApplication(nullptr);
}

void FinalizeApplication() {
    // Widgets must be gone before the QApplication, so QtApp goes last. Nulling the pointers makes
    // a second call harmless.
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
    delete QtApp;
    QtApp = nullptr;
}
