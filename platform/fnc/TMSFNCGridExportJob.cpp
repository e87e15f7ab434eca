// An export that runs in slices from the message loop.
#include <QTimer>

#include "fnc/TMSFNCGridExport.h"
#include "vcl/Application.h"

namespace {
// Work per slice: short enough that input and painting go on between slices.
constexpr auto SliceTime = std::chrono::milliseconds(8);
}  // namespace

struct TTMSFNCGridExportJob::TTimer {
    QTimer Timer;
};

TTMSFNCGridExportJob::TTMSFNCGridExportJob(std::unique_ptr<TTMSFNCGridExportWriter> AWriter,
                                           TTMSFNCGridExportProgress AProgress, TDoneEvent AOnDone)
    : FWriter(std::move(AWriter)), FProgress(std::move(AProgress)), FOnDone(std::move(AOnDone)),
      FTimer(std::make_unique<TTimer>()) {
    FFileName = FWriter->FileName();
    FTimer->Timer.setSingleShot(true);
    QObject::connect(&FTimer->Timer, &QTimer::timeout, [this] { SafeDispatch(nullptr, [this] { Slice(); }); });
}

TTMSFNCGridExportJob::~TTMSFNCGridExportJob() { Abandon(); }

void TTMSFNCGridExportJob::Start() {
    if (FState == gesRunning && FWriter) FTimer->Timer.start(0);
}

void TTMSFNCGridExportJob::Cancel() {
    if (FState != gesRunning) return;
    End(gesCancelled, "Export cancelled");
}

void TTMSFNCGridExportJob::Abandon() {
    FTimer->Timer.stop();
    if (FWriter) {
        FRowsDone = FWriter->RowsDone();
        FWriter.reset();  // removes the temporary file
    }
    if (FState == gesRunning) FState = gesCancelled;
}

void TTMSFNCGridExportJob::Slice() {
    if (FState != gesRunning || !FWriter) return;
    TTMSFNCGridExportState outcome = gesRunning;
    std::string message;
    try {
        if (FWriter->Step(std::chrono::steady_clock::now() + SliceTime)) {
            FState = outcome = gesDone;  // the file is in place: a cancel from now on is too late
            if (FProgress) FProgress(FWriter->RowsDone(), FWriter->RowsTotal());
        } else if (FProgress && !FProgress(FWriter->RowsDone(), FWriter->RowsTotal())) {
            outcome = gesCancelled;
            message = "Export cancelled";
        }
    } catch (const std::exception& e) {
        if (outcome != gesDone) {
            outcome = gesFailed;
            message = e.what();
        }
    }
    if (outcome == gesDone || (outcome != gesRunning && FState == gesRunning)) End(outcome, message);
    else if (FState == gesRunning) FTimer->Timer.start(0);  // not when cancelled from the progress handler
}

void TTMSFNCGridExportJob::End(TTMSFNCGridExportState AState, const std::string& AMessage) {
    Abandon();  // after a finished export the file is in place and nothing is removed
    FState = AState;
    FMessage = AMessage;
    if (TDoneEvent done = std::move(FOnDone)) done(AState, AMessage);
}
