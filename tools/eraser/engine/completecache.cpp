#include "tools/eraser/engine/completecache.h"
#include "core/common.h"
#include <optional>
#include "core/errors.h"
#include "core/registry.h"
#include "core/removal.h"

void CompletePendingFolders(const std::function<void(const std::wstring& step)>& onStep,
                            const std::function<void(const std::wstring& text)>& onRefused) {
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
            folder = GetPathString(key.get(), item.value);
        } catch (const KesError& e) {
            broken += (broken.empty() ? L"" : L"  ") + e.message();
        }
        // Through the gate: a record naming a protected folder (in any spelling), a drive root, a
        // relative or empty path, or a link, empties nothing.
        if (folder) {
            EmptyFolderResult r = RemovalGate().EmptyFolder(*folder, false);
            const std::wstring record = L"The " + std::wstring(item.value) + L" record \"" + *folder + L"\"";
            if (onRefused && r.folder.outcome == RemovalOutcome::Refused)
                onRefused(record + L" was dropped without emptying its folder: " + r.folder.reason + L".");
            for (const auto& inside : r.items)
                if (onRefused && inside.outcome == RemovalOutcome::Refused)
                    onRefused(record + L": \"" + inside.path + L"\" was not removed: " + inside.reason + L".");
        }
        ::RegDeleteValueW(key.get(), item.value);
    }
    if (!broken.empty()) throw KesError(broken);
}
