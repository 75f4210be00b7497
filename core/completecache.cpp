#include "core/completecache.h"
#include "core/common.h"
#include <optional>
#include "core/errors.h"
#include "core/logs.h"
#include "core/runerrors.h"
#include "ui/dialogs.h"
#include "core/progress.h"
#include "core/registry.h"

void CompletePendingFolders(const std::function<void(const std::wstring& step)>& onStep) {
    RegKey key = OpenKeyOrThrow(HKEY_CURRENT_USER, kPrivacyKey, true);
    struct Item { const wchar_t* value; const wchar_t* step; };
    const Item items[] = {{L"Cookies", L"Cleaning up cookies..."},
                          {L"Cache", L"Cleaning up cache..."},
                          {L"History", L"Cleaning up history..."}};
    std::wstring broken;   // records that are no folder path: dropped, and reported at the end
    for (const Item& item : items) {
        if (!ValueExists(key.get(), item.value)) continue;
        if (onStep) onStep(item.step);
        std::optional<std::wstring> folder;
        try {
            folder = GetString(key.get(), item.value);
        } catch (const KesError& e) {
            broken += (broken.empty() ? L"" : L"  ") + e.message();
        }
        if (folder && IsSafeFolderToEmpty(*folder)) DeleteFolderContents(*folder, false);
        ::RegDeleteValueW(key.get(), item.value);
    }
    if (!broken.empty()) throw KesError(broken);
}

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
                CompletePendingFolders([&progress](const std::wstring& step) {
                    progress.lblSchedType.SetText(step);
                    ui::ProcessMessages();
                });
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
