// Unit VCL.NV.CV.DebugLog: the "Sentro Debug Log" page of the log panel. It receives the inspector's
// own log lines from the logger, newest on top, from its creation until it is freed, and keeps
// every line until "Clear".
#pragma once

#include "inspector/VCL.NVKIVO.CV.Types.h"
#include "model/VCL.NV.Logger.h"

class TTMSFNCListBox;

class TNVCVDebugLog : public TNVCVLogToolBase {
    KIVO_CLASS(TNVCVDebugLog, TNVCVLogToolBase)
public:
    TNVCVDebugLog(TTMSFNCPageControlContainer* APageContainer, TComponent* AOwner);
    // Detaches from the logger, so that it never delivers to a page that is gone.
    ~TNVCVDebugLog() override;

    // A layout in the page and the list box in it; attaches to the global logger when there is one.
    void CreateLogUI() override;
    // The log keeps filling while its page is hidden.
    void Activate() override {}
    void DeActivate() override {}
    void ClearLog(TObject* Sender) override;

    // The logger's receiver: the batch's lines, oldest first, each put on top ("Msg @ hh:nn:ss.zzz").
    void LogMessages(TNVLogList ABatch);

    TTMSFNCListBox* LogList() const { return FlbLogger; }

private:
    TTMSFNCListBox* FlbLogger = nullptr;  // owned by the form
};
