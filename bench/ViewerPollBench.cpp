// The session viewer keeping up with a live session: 5,000 steps recorded in batches of 10, each
// batch turned into rows by one poll and painted (goal: the cost per new step does not grow with
// the rows already there; the 5,000th step costs no more than 1.5x the 10th). Anchor in the same
// run: a bare QTableWidget given the same batches (rows appended, scrolled to and selected, painted).
//
// Figures: the cost per step of the batches around the 10th, 1,000th and 5,000th step (median of
// five polls), and the ratio 5,000th / 10th. A poll's cost is the processor time of this thread
// (rows, scroll, selection and painting all run on it), so other work on the machine does not
// blur it as it blurs elapsed time.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QTableWidget>
#include <algorithm>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fnc/TMSFNCPageControl.h"
#include "fnc/TMSFNCTableView.h"
#include "model/VCL.NV.Logger.h"
#include "rtl/IOUtils.h"
#include "rtl/UnitInit.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "views/VCL.NV.CV.InspectLog.h"

namespace {

constexpr int kSteps = 5000;
constexpr int kBatch = 10;
const int kPoints[] = {10, 1000, 5000};

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Median cost per step of the five polls whose batches end nearest the Nth step.
double PerStepAt(const std::vector<double>& APollSeconds, int AStep) {
    const int polls = static_cast<int>(APollSeconds.size());
    const int last = std::min(polls, std::max(5, AStep / kBatch + 2));
    std::vector<double> window(APollSeconds.begin() + (last - 5), APollSeconds.begin() + last);
    std::sort(window.begin(), window.end());
    return window[2] / kBatch;
}

void Report(benchmark::State& AState, const std::vector<double>& APolls) {
    for (int n : kPoints) AState.counters["at" + std::to_string(n) + "_us"] = PerStepAt(APolls, n) * 1e6;
    AState.counters["ratio_5000_to_10"] = PerStepAt(APolls, 5000) / PerStepAt(APolls, 10);
}

// Runs the batches: AAdd records kBatch steps (not timed), APoll turns them into rows (timed
// together with the painting it causes).
std::vector<double> RunBatches(const std::function<void(int)>& AAdd, const std::function<void()>& APoll) {
    std::vector<double> polls;
    polls.reserve(kSteps / kBatch);
    for (int first = 0; first < kSteps; first += kBatch) {
        AAdd(first);
        const double t0 = ThreadSeconds();
        APoll();
        QApplication::processEvents();
        polls.push_back(ThreadSeconds() - t0);
    }
    return polls;
}

std::string StepText(int AIndex) { return "Property changed on frmMain: edtCustomer" + std::to_string(AIndex) + ".Text"; }

void BM_ViewerPoll_Ours(benchmark::State& state) {
    RunUnitInitializations({VCL_NV_Logger_Unit});
    const std::string folder = TPath::Combine(TPath::GetTempPath(), "kivo-bench-poll-" + std::to_string(getpid()));
    TDirectory::CreateDirectory(folder);
    setenv("TMPDIR", folder.c_str(), 1);
    for (auto _ : state) {
        auto session = std::make_unique<TNVSSession>("PollBench");
        std::unique_ptr<TForm> form(TForm::CreateNew(nullptr));
        form->SetBounds(0, 0, 1100, 720);
        auto* pages = new TTMSFNCPageControl(form.get());
        pages->SetParent(form.get());
        pages->SetAlign(alClient);
        auto page = TNVCVLogToolBase::Create<TNVCVInspectLog>(pages->AddPage("Session")->Container(), form.get());
        form->Show();
        page->AssignSession(session.get());
        const std::vector<double> polls = RunBatches(
            [&](int AFirst) {
                for (int i = AFirst; i < AFirst + kBatch; ++i) session->StepAdd(std::make_unique<TNVSSessionStepLog>(StepText(i), false));
            },
            [&] { page->Poll(); });
        if (page->TableView()->Items()->Count() != session->Steps()->Count()) state.SkipWithError("not every step became a row");
        Report(state, polls);
        page.reset();
        form.reset();
        session.reset();
    }
    TDirectory::Delete(folder, true);
}
BENCHMARK(BM_ViewerPoll_Ours)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ViewerPoll_QTableWidget(benchmark::State& state) {
    for (auto _ : state) {
        QTableWidget table(0, 1);
        table.resize(1100, 690);
        table.setHorizontalHeaderLabels({"Session"});
        table.show();
        std::vector<std::string> pending;
        const std::vector<double> polls = RunBatches(
            [&](int AFirst) {
                for (int i = AFirst; i < AFirst + kBatch; ++i) pending.push_back(StepText(i));
            },
            [&] {
                for (const std::string& text : pending) {
                    const int row = table.rowCount();
                    table.insertRow(row);
                    table.setItem(row, 0, new QTableWidgetItem(QString::fromStdString(text)));
                }
                pending.clear();
                table.scrollToBottom();
                table.selectRow(table.rowCount() - 1);
            });
        Report(state, polls);
    }
}
BENCHMARK(BM_ViewerPoll_QTableWidget)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
