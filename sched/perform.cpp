// The unattended runs: each drives its tool window hidden, exactly as a user would, and records
// the time of the run.
#include <memory>
#include "core/logs.h"
#include "widgets/progress.h"
#include "core/registry.h"
#include "core/runerrors.h"
#include "sched/sched.h"
#include "tools/eraser/Net.h"
#include "tools/junk/junk.h"
#include "tools/regclean/regclean.h"
#include "ui/dialogs.h"

void WaitForToolSignal(const std::function<bool()>& done, const std::function<bool()>& ended) {
    for (;;) {
        ui::ProcessMessages();
        if (done() || (ended && ended()) || ui::Terminated()) return;
        // Sleeps until a message arrives; the timeout only lets the signal be looked at again.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT);
    }
}

static EraserSystem* g_eraserSystem = nullptr;

void SetEraserSystemForRuns(EraserSystem* system) { g_eraserSystem = system; }

namespace {

const wchar_t* const kPerformingCaption = L"Performing Scheduled Maintenance";

// Reports an error of the run the way the window layer reports any error; within an unattended
// run that goes to the task's log (core/runerrors.h), never to a window.
void ReportRunException() { ui::ReportException(std::current_exception()); }

// The frame shared by the three runs: progress window, flags, "LastRan" and the final refresh.
// "LastRan" and the refresh also follow a run that ended with an error.
class UnattendedRun {
public:
    UnattendedRun(TfrmSched& form, SchedTask task) : form_(form), task_(task), key_(TaskKey(task)) {
        OpenKeyOrThrow(HKEY_CURRENT_USER, NormalizeKeyPath(key_), true);
        form_.SetCaption(kPerformingCaption);
        if (ReadTaskBool(L"ShowProgress")) {
            progress_ = std::make_unique<TfrmProgress>();
            progress_->lblSchedType.SetText(TaskInfo(task).progressText);
            if (task == SchedTask::Eraser) progress_->lblCancel.SetVisible(false);
            progress_->PlaceAndShow();
            ui::ProcessMessages();
        }
        logEvents_ = ReadTaskBool(L"LogEvents");
    }
    ~UnattendedRun() {
        try {
            ui::ProcessMessages();
            WriteDateTimeValue(key_, L"LastRan", SchedNow());
        } catch (...) {
            ReportRunException();
        }
        if (progress_) progress_->Close();
        progress_.reset();
        form_.BroadCastRefresh();
    }
    bool LogEvents() const { return logEvents_; }
    TfrmProgress* Progress() const { return progress_.get(); }

private:
    TfrmSched& form_;
    SchedTask task_;
    std::wstring key_;
    bool logEvents_ = true;
    std::unique_ptr<TfrmProgress> progress_;

    // A switch of the wrong type is reported and read as its default (set).
    bool ReadTaskBool(const wchar_t* name) {
        try {
            return ReadRegBool(key_, name);
        } catch (...) {
            ReportRunException();
            return true;
        }
    }
};

// The tool window of a run: created hidden, told that nobody watches (Unattended, the task's
// LogEvents), its start control pressed by Start, and closed however the run ends, so that its
// own close steps (settings, log block, counters) always run.
template <typename Tool>
class RunTool {
public:
    template <typename... Args>
    explicit RunTool(const UnattendedRun& run, Args&&... args)
        : run_(run), tool_(std::make_unique<Tool>(std::forward<Args>(args)...)) {
        ui::ProcessMessages();
        tool_->Unattended = true;
        tool_->LogEvents = run.LogEvents();
    }
    // Presses the start control and waits until the tool shows its completion signal, or its
    // run is over some other way (an error, a close).
    template <typename Done, typename Over>
    void Start(ui::Button& start, Done done, Over over) {
        start.Click();
        WaitForToolSignal(done, over);
    }
    ~RunTool() {
        // "Cancel" no longer reaches the window once it closes.
        if (TfrmProgress* p = run_.Progress()) {
            p->OnStopJunkScan = nullptr;
            p->OnStopRegistryScan = nullptr;
        }
        if (!tool_->IsClosed()) tool_->Close();
    }
    Tool* operator->() const { return tool_.get(); }
    Tool* get() const { return tool_.get(); }

private:
    const UnattendedRun& run_;
    std::unique_ptr<Tool> tool_;
};

// Nothing of an unattended run is shown to the user: an error ends the run, goes to the task's
// log, and the frame still stores "LastRan" and sends the refresh.
template <typename Body>
void Guarded(Body body) {
    try {
        body();
    } catch (...) {
        ReportRunException();
    }
}

}  // namespace

void TfrmSched::PerformErase() {
    Guarded([&] {
        UnattendedRun run(*this, SchedTask::Eraser);
        RunTool<TfrmNet> tool(run, g_eraserSystem);
        tool.Start(tool->cmdExecute, [&] { return tool->fsb.PanelText(0) == kErasedText; },
                   [&] { return tool->RunEnded || tool->IsClosed(); });
        ui::ProcessMessages();
    });
}

void TfrmSched::PerformJunk() {
    Guarded([&] {
        UnattendedRun run(*this, SchedTask::Junk);
        RunTool<TfrmJunk> tool(run);
        TfrmJunk* junk = tool.get();
        // "Cancel" stops a running scan; once the scan is over a late press does nothing.
        if (TfrmProgress* p = run.Progress())
            p->OnStopJunkScan = [junk] { if (junk->Scanning()) junk->cmdGo.Click(); };
        // A scan that ended with an error is over as well (its button may not read "&Scan").
        tool.Start(tool->cmdGo, [&] { return tool->cmdGo.Text() == L"&Scan"; },
                   [&] { return tool->IsClosed() || !junk->Scanning(); });
        // Nothing is removed after a scan that failed: its list may be partial. A place the
        // scan would not walk was said as an error of the run, and what it found elsewhere stands.
        if (junk->ScanFailed()) return;
        if (tool->lv.Count() > 0) {
            tool->lv.SelectAll(true);
            tool->cmdDelete.Click();
        } else if (run.LogEvents() && junk->DrivesScanned()) {
            // Only drives that were searched are clean.
            WriteLogLine(kLogJunk, L"  Drives Already Clean: No junk files found");
        }
        ui::ProcessMessages();
    });
}

void TfrmSched::PerformRegClean() {
    Guarded([&] {
        UnattendedRun run(*this, SchedTask::Registry);
        RunTool<TfrmRegClean> tool(run);
        TfrmRegClean* reg = tool.get();
        if (TfrmProgress* p = run.Progress())
            p->OnStopRegistryScan = [reg] { if (reg->Scanning()) reg->btnStart.Click(); };
        tool.Start(
            tool->btnStart,
            [&] {
                std::wstring s = tool->sb.PanelText(0);
                return s == kScanCompleted || s == kScanInterrupted;
            },
            [&] { return tool->ScanEnded || tool->IsClosed() || !reg->Scanning(); });
        if (tool->lv.Count() > 0) tool->Remove_All();
        ui::ProcessMessages();
    });
}

void OpenToolForScheduledActions(SchedTask task) {
    switch (task) {
        case SchedTask::Eraser: {
            auto tool = std::make_unique<TfrmNet>();
            tool->SetCaption(kDefineActionsPrefix + tool->Caption());
            tool->ShowModal();
            break;
        }
        case SchedTask::Junk: {
            auto tool = std::make_unique<TfrmJunk>();
            tool->SetCaption(kDefineActionsPrefix + tool->Caption());
            tool->ShowModal();
            break;
        }
        case SchedTask::Registry: {
            auto tool = std::make_unique<TfrmRegClean>();
            tool->SetCaption(kDefineActionsPrefix + tool->Caption());
            tool->ShowModal();
            break;
        }
    }
}
