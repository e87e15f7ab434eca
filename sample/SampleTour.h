// The recorded tour (`KIVO.VCL --tour`): drives the sample and the inspector through their user
// interface as a person would, one step per timer tick so the message loop runs in between, records
// each step in the inspector's session, and ends the application the usual way.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Classes.h"

class TTimer;
class TForm;

class TSampleTour : public TComponent {
    KIVO_CLASS(TSampleTour, TComponent)
public:
    // With AShotsDir set, screenshots of the sample's pages and of the inspector are saved there.
    TSampleTour(TComponent* AOwner, std::string AShotsDir);
    void Start();
    // The name the session archive has once the session ends; empty when no session was seen.
    const std::string& ArchivePath() const { return FArchivePath; }
    // Lines printed so far (also written to standard output).
    const std::vector<std::string>& Lines() const { return FLines; }
    bool Failed() const { return FFailed; }

private:
    // A step returns the empty string when done, "wait" while asynchronous work it started is still
    // running (it is called again on the next tick), or why it was skipped.
    struct TStep {
        std::string Name;
        std::function<std::string()> Run;
    };
    void BuildSteps();
    void Tick(TObject* Sender);
    void Say(const std::string& ALine);
    std::string WaitForInspector();
    // "wait" until ADone, for at most ASeconds; then the step fails, naming AWhat.
    std::string WaitUntil(bool ADone, int ASeconds, const std::string& AWhat);
    // Screenshots are taken at the start of the next tick, once the message loop has painted what
    // the step changed.
    void Shot(TForm* AForm, const std::string& AFileName);
    void TakePendingShots();

    std::string RefreshMainForm();
    std::string OpenMemoTab();
    std::string EditMemoColor();
    std::string RevertFromChanges();
    std::string ExportMemo();
    std::string AddBookmark();
    std::string ExportMemTableGrid();
    std::string RunQuery();
    std::string OpenBrowser();

    std::string FShotsDir;
    std::vector<std::pair<TWeakRef<TForm>, std::string>> FPendingShots;
    std::string FArchivePath;
    std::vector<TStep> FSteps;
    std::vector<std::string> FLines;
    size_t FNext = 0;
    int FWaitTicks = 0;   // ticks the current step has waited
    int FPhase = 0;       // how far a step that waits has got
    bool FRecorded = false;  // the current step recorded its own session step
    bool FFailed = false;
    TTimer* FTimer = nullptr;
    // Carried between the phases of a step.
    std::string FColorBefore;
    std::string FExportFile;
};
