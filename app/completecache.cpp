#include "app/completecache.h"
#include "tools/eraser/engine/completecache.h"
#include "ui/ui.h"
#include "widgets/progress.h"

void RunCompleteCache() {
    TfrmProgress progress;
    progress.lblCaption.SetText(L"Completing Cache Removal");
    progress.lblSchedType.SetText(L"");
    progress.lblCancel.SetVisible(false);
    progress.PlaceAndShow();
    CompletePendingFolders([&progress](const std::wstring& step) {
        progress.lblSchedType.SetText(step);
        ui::ProcessMessages();
    });
    progress.Close();
}
