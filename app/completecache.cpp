#include "app/completecache.h"
#include "core/errors.h"
#include "core/logs.h"
#include "core/registry.h"
#include "core/runerrors.h"
#include "tools/eraser/engine/completecache.h"
#include "ui/dialogs.h"
#include "ui/ui.h"
#include "widgets/progress.h"

int RunCompleteCache() {
    // Nobody watches this mode either: its errors go to the eraser's unattended log when that
    // task logs, otherwise (or when that log cannot be written) to the run error file.
    bool logEvents = true;
    try {
        logEvents = ReadRegBool(L"\\Software\\Ostrel\\Kestrune\\Schedule\\Eraser", L"LogEvents");
    } catch (...) {
    }
    BeginRunErrors(L"Cache completion", logEvents ? kLogEraser : L"");
    {
        ui::UnattendedDialogs quiet([](const ui::DialogRequest& r) { ReportRunError(r.text); });
        try {
            TfrmProgress progress;
            progress.lblCaption.SetText(L"Completing Cache Removal");
            progress.lblSchedType.SetText(L"");
            progress.lblCancel.SetVisible(false);
            progress.PlaceAndShow();
            try {
                CompletePendingFolders(
                    [&progress](const std::wstring& step) {
                        progress.lblSchedType.SetText(step);
                        ui::ProcessMessages();
                    },
                    [](const std::wstring& refused) { ReportRunError(refused); });
            } catch (...) {
                ui::ReportException(std::current_exception());
            }
            progress.Close();
        } catch (...) {
            ui::ReportException(std::current_exception());
        }
    }
    EndRunErrors();
    return RunFailed() ? 1 : 0;
}
