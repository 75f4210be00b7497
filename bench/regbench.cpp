// Times the registry cleaner against a bare registry walk and prints one line per measure:
//   BENCH <name> <median seconds> <ratio to its bare walk>
// kes_bench registry [--values N] [--reps R]
//   bare       every key and value of HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE: enumerated, with
//              each value's data read (one RegEnumValueW per value)
//   engine     the cleaner's walk and rule over the same two roots
//   bareareas  the bare walk of the window's default areas: HKEY_CURRENT_USER, HKEY_USERS
//              without the current user's hive shown there again, HKEY_LOCAL_MACHINE\Software
//   engineareas  the engine over the same areas and the shared-DLL pass, without the window
//   regwindow  the hidden Registry Cleaner's scan of its default areas (shared DLLs included),
//              driven as the scheduler drives it, rows listed
// Before timing, N generated string values (default 50,000) are written under a scratch key of
// the current user, "Software\KestruneBench\Registry", and removed at the end. A tenth name
// missing files: most in missing folders of uninstalled programs, some in the Windows folder;
// of the rest, about half name existing files and folders of the system, half are other text.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "core/paths.h"
#include "core/registry.h"
#include "bench/timing.h"
#include "core/winhandle.h"
#include "tools/regclean/regclean.h"
#include "tools/regclean/engine/regscan.h"
#include "ui/ui.h"

namespace {

constexpr const wchar_t* kScratch = L"Software\\KestruneBench\\Registry";


// The limit: open each key once, list its subkeys, read each value's name, type and data with
// one call.
struct BareWalk {
    std::vector<wchar_t> name = std::vector<wchar_t>(16384);
    std::vector<BYTE> data = std::vector<BYTE>(4096);
    std::vector<std::wstring> skip;   // identities of top-level keys to leave out
    long long keys = 0, values = 0;

    void Values(HKEY key) {
        for (DWORD i = 0;; ++i) {
            DWORD nameLen = static_cast<DWORD>(name.size()), type = 0, size = static_cast<DWORD>(data.size());
            LONG rc = ::RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &size);
            if (rc == ERROR_MORE_DATA) {
                data.resize(std::max<size_t>(size_t(size) + 2, data.size() * 2));
                --i;
                continue;
            }
            if (rc != ERROR_SUCCESS) break;
            ++values;
        }
    }
    void Walk(HKEY key, int depth) {
        wchar_t sub[256];
        for (DWORD i = 0;; ++i) {
            DWORD len = 256;
            if (::RegEnumKeyExW(key, i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            RegKey child;
            if (::RegOpenKeyExW(key, sub, 0, KEY_READ, child.put()) != ERROR_SUCCESS) continue;
            if (depth == 0 && !skip.empty() &&
                std::find(skip.begin(), skip.end(), KeyIdentity(child.get())) != skip.end())
                continue;
            ++keys;
            Values(child.get());
            Walk(child.get(), depth + 1);
        }
    }
    void Root(HKEY root, const wchar_t* path) {
        RegKey key = OpenKey(root, path, false, KEY_READ);
        if (key) Walk(key.get(), 0);
    }
};

std::vector<std::wstring> Listing(const std::wstring& folder, bool folders) {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileW((folder + L"*").c_str(), &fd));
    if (!h.valid()) return out;
    do {
        bool dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        std::wstring n = fd.cFileName;
        if (n == L"." || n == L".." || dir != folders || n.find(L' ') != std::wstring::npos) continue;
        out.push_back(folder + n);
    } while (::FindNextFileW(h.get(), &fd));
    return out;
}

// Writes the generated values; answers how many name missing files.
int Generate(int count) {
    DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
    wchar_t win[MAX_PATH];
    ::GetWindowsDirectoryW(win, MAX_PATH);
    std::wstring windows = IncludeTrailingBackslash(win);
    std::vector<std::wstring> files = Listing(windows + L"system32\\", false);
    std::vector<std::wstring> more = Listing(windows, false);
    files.insert(files.end(), more.begin(), more.end());
    std::vector<std::wstring> folders = Listing(windows, true);
    folders.push_back(windows + L"system32");
    if (files.empty() || folders.empty()) return -1;
    int missing = 0;
    RegKey key;
    wchar_t name[32], text[160];
    for (int i = 0; i < count; ++i) {
        if (i % 50 == 0) {
            std::swprintf(name, 32, L"\\K%05d", i / 50);
            key = OpenKey(HKEY_CURRENT_USER, kScratch + std::wstring(name), true, KEY_ALL_ACCESS);
        }
        unsigned r = static_cast<unsigned>(i) * 2654435761u;   // spreads the kinds over the keys
        std::wstring data;
        switch (i % 10) {
        case 0:
            ++missing;
            if ((i / 10) % 10 == 9) std::swprintf(text, 160, L"%lsgone%05d.dll", windows.c_str(), i);
            else std::swprintf(text, 160, L"C:\\KesBenchGone\\App%03u\\bin\\file%05d.dll", (r >> 8) % 300, i);
            data = text;
            break;
        case 1: case 2: case 3: data = files[(r >> 4) % files.size()]; break;
        case 4: data = folders[(r >> 4) % folders.size()]; break;
        case 5: data = L"C:\\Program Files\\Vendor " + std::to_wstring(r % 97) + L"\\tool.exe"; break;
        case 6:
            std::swprintf(text, 160, L"{%08X-%04X-%04X-%04X-%08X%04X}", r, r >> 16, r & 0xffff, (r >> 8) & 0xffff, r ^ 0x5a5a5a5a, r >> 20);
            data = text;
            break;
        case 7: data = std::to_wstring(r % 100000); break;
        case 8: data = L"Some words of a setting, number " + std::to_wstring(r % 1000); break;
        default: data = L"http://www.example.com/item/" + std::to_wstring(r % 5000); break;
        }
        std::swprintf(name, 32, L"v%05d", i);
        SetString(key.get(), name, data);
    }
    return missing;
}

struct ScratchValues {
    ~ScratchValues() {
        DeleteKeyTree(HKEY_CURRENT_USER, kScratch);
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KestruneBench");   // only when empty
    }
};

double g_windowSeconds = 0;
int WindowScan() {
    TfrmRegClean form;
    form.Unattended = true;   // no message boxes; LogEvents stays off: no log
    form.cbBackup.SetChecked(false);
    for (int i = 0; i < 4; ++i) form.lvScanFor.SetChecked(i, true);
    g_windowSeconds = bench::Seconds([&] { form.btnStart.Click(); });
    return form.lv.Count();   // never closed: nothing is stored
}

}  // namespace

int RegistryBench(int argc, wchar_t** argv) {
    int reps = 5, count = 50000;
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::wstring(argv[i]) == L"--reps") reps = std::max(1, _wtoi(argv[i + 1]));
        if (std::wstring(argv[i]) == L"--values") count = std::max(0, _wtoi(argv[i + 1]));
    }
    ui::InitApplication(::GetModuleHandleW(nullptr), L"Kestrune");
    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    SetProgramFolderOverride(tmp);

    ScratchValues cleanup;
    // The window stores its settings in the product key: a prefix that had none is left without.
    struct ProductKeyGuard {
        bool existed = KeyExists(HKEY_CURRENT_USER, kProductKey);
        ~ProductKeyGuard() {
            if (!existed) DeleteKeyTree(HKEY_CURRENT_USER, kProductKey);
        }
    } productKey;
    int missing = Generate(count);
    if (missing < 0) {
        std::fwprintf(stderr, L"no system files to name\n");
        return 1;
    }
    std::vector<std::wstring> alias = CurrentUserIdentities();
    long long bareValues = 0, areaValues = 0;
    int engineRows = 0, windowRows = 0;
    auto bare = [&] {
        BareWalk w;
        w.Root(HKEY_CURRENT_USER, L"");
        w.Root(HKEY_LOCAL_MACHINE, L"");
        bareValues = w.values;
    };
    auto bareAreas = [&] {
        BareWalk w;
        w.Root(HKEY_CURRENT_USER, L"");
        w.skip = alias;
        w.Root(HKEY_USERS, L"");
        w.skip.clear();
        w.Root(HKEY_LOCAL_MACHINE, L"Software");
        areaValues = w.values;
    };
    auto engine = [&] {
        ReferenceChecker checker;
        engineRows = 0;
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            RegistryWalker walker(root, L"root");
            walker.Checker = &checker;
            walker.OnRow = [&](const RegRow&) { ++engineRows; };
            walker.ScanKeys(L"");
        }
    };
    // The window's areas through the engine alone: what the window adds is the rest.
    auto engineAreas = [&] {
        ReferenceChecker checker;
        struct Area { HKEY root; const wchar_t* path; bool users; } areas[] = {
            {HKEY_CURRENT_USER, L"", false}, {HKEY_USERS, L"", true}, {HKEY_LOCAL_MACHINE, L"Software", false}};
        for (const Area& a : areas) {
            RegistryWalker walker(a.root, L"root");
            walker.Checker = &checker;
            if (a.users) walker.KeysWalked = alias;
            walker.ScanKeys(a.path);
        }
        RegistryWalker dlls(HKEY_LOCAL_MACHINE, L"root");
        dlls.Checker = &checker;
        dlls.DoAnalyzeDLLs(kSharedDllKey, true);
    };
    bare();   // warm the registry server
    engine();

    struct Measure {
        const wchar_t* name;
        std::function<void()> run;
        int bare;   // index of the measure it is compared with
        std::vector<double> times;
    };
    std::vector<Measure> measures = {
        {L"bare", bare, 0, {}},
        {L"engine", engine, 0, {}},
        {L"bareareas", bareAreas, 2, {}},
        {L"engineareas", engineAreas, 2, {}},
        {L"regwindow", [&] { windowRows = WindowScan(); }, 2, {}},
    };
    for (int r = 0; r < reps; ++r)
        for (Measure& m : measures) {
            double t = bench::Seconds(m.run);
            if (std::wstring(m.name) == L"regwindow") t = g_windowSeconds;   // the scan, not the window's creation
            m.times.push_back(t);
        }
    std::wprintf(L"registry: %d generated values (%d name missing files), %d rounds\n", count, missing, reps);
    std::wprintf(L"bare read %lld values, the default areas %lld; engine found %d, window listed %d\n", bareValues,
                 areaValues, engineRows, windowRows);
    for (Measure& m : measures) {
        double t = bench::Median(m.times);
        std::wprintf(L"BENCH %ls %.3f %.2f\n", m.name, t, t / bench::Median(measures[m.bare].times));
    }
    return 0;
}
