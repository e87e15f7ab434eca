#include "views/VCL.NV.CV.DebugLog.h"

#include "fnc/TMSFNCListBox.h"
#include "fnc/TMSFNCPageControl.h"

KIVO_IMPLEMENT_CLASS(TNVCVDebugLog, "VCL.NV.CV.DebugLog")

TNVCVDebugLog::TNVCVDebugLog(TTMSFNCPageControlContainer* APageContainer, TComponent* AOwner)
    : TNVCVLogToolBase(APageContainer, AOwner) {}

TNVCVDebugLog::~TNVCVDebugLog() {
    if (Logger) Logger->SetLogReceiver({});
}

void TNVCVDebugLog::CreateLogUI() {
    auto* layout = new TNVLayout(FOwner);
    layout->SetParent(FPageContainer);
    layout->SetAlignment(TNVControlAlignment::caClient);
    FlbLogger = new TTMSFNCListBox(FOwner);
    FlbLogger->SetParent(layout);
    FlbLogger->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caClient));
    FlbLogger->Items()->Clear();
    if (Logger) {
        TLogMessageEvent receiver;
        receiver.Bind(this, &TNVCVDebugLog::LogMessages, "LogMessages");
        Logger->SetLogReceiver(receiver);
    }
}

void TNVCVDebugLog::ClearLog(TObject*) { FlbLogger->Items()->Clear(); }

void TNVCVDebugLog::LogMessages(TNVLogList ABatch) {
    if (ABatch.empty()) return;
    FlbLogger->BeginUpdate();
    for (std::unique_ptr<TNVLogMsg>& message : ABatch) {
        FlbLogger->Items()->Add()->SetText(message->Msg + " @ " + message->PrintDTS(false));
        message.reset();
    }
    // Each line goes to the top, the newest first. One move for the batch: a move per line went
    // over the whole list each time, and the 60,000 lines of opening a big form froze the window.
    FlbLogger->Items()->MoveLastToTop(static_cast<int>(ABatch.size()));
    FlbLogger->EndUpdate();
}
