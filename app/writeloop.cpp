#include "app/writeloop.h"
#include <windows.h>
#include <string>
#include "core/paths.h"
#include "core/regundo.h"
#include "core/removal.h"
#include "core/registry.h"
#include "core/wholefile.h"
#include "tools/dupes/engine/dupelists.h"
#include "tools/eraser/engine/Dirscan.h"
#include "tools/installmon/engine/in32allU.h"

namespace {

std::wstring Env(const wchar_t* name) {
    wchar_t buf[1024];
    DWORD n = ::GetEnvironmentVariableW(name, buf, 1024);
    return n > 0 && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

std::vector<ResultRow> ResultRows(int version) {
    std::vector<ResultRow> rows;
    const int groups = version == 0 ? 150 : 400;
    for (int g = 0; g < groups; ++g) {
        std::vector<ResultRow> files;
        for (int f = 0; f < 3; ++f) {
            ResultRow r;
            r.caption = L"x:\\version " + std::to_wstring(version) + L"\\group " + std::to_wstring(g) + L"\\copy " +
                        std::to_wstring(f) + L" of a file with a long name to fill the line.dat";
            r.columns = {std::to_wstring(1000 + g), L"dat file", L"2026/12/13 10:00", L"A", L"", L""};
            files.push_back(std::move(r));
        }
        AppendGroupRows(rows, files);
    }
    return rows;
}

std::string PrefsText() {
    std::string text = "# Mozilla User Preferences\r\n\r\n";
    for (int i = 0; i < 4000; ++i) {
        text += "user_pref(\"browser.setting." + std::to_string(i) + "\", \"a value that fills the line\");\r\n";
        if (i % 3 == 0)
            text += "user_pref(\"browser.url_history.URL_" + std::to_string(i) + "\", \"http://example.invalid/" +
                    std::to_string(i) + "\");\r\n";
    }
    return text;
}

}  // namespace

std::vector<size_t> WriteTestFileVersion(const std::wstring& kind, const std::wstring& target, int version) {
    std::vector<size_t> sizes;
    std::wstring error;
    if (kind == L"results") {
        WriteResultFiles(ResultRows(version), target, target + L".new", error);
    } else if (kind == L"lines") {
        LineWriter out(target);
        const int lines = version == 0 ? 3000 : 9000;
        for (int i = 0; i < lines; ++i)
            out.WriteLine(L"1C:\\version " + std::to_wstring(version) + L"\\line " + std::to_wstring(i) +
                          L"\\a snapshot entry of some length.dat|" + std::to_wstring(i * 7));
        out.Close();
    } else if (kind == L"prefs") {
        if (version == 0) {
            WriteFileWhole(target, PrefsText(), error);
        } else {
            TraceFileEraser eraser;
            WIN32_FIND_DATAW entry{};
            WIN32_FILE_ATTRIBUTE_DATA fa{};
            if (::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &fa)) {
                entry.dwFileAttributes = fa.dwFileAttributes;
                entry.nFileSizeHigh = fa.nFileSizeHigh;
                entry.nFileSizeLow = fa.nFileSizeLow;
                wcsncpy(entry.cFileName, ExtractFileName(target).c_str(), MAX_PATH - 1);
                eraser.StripUrlHistory(ExtractFilePath(target), entry);
            }
        }
    } else if (kind == L"undo") {
        RegUndoFile undo(ExtractFilePath(target));
        RegKey key = OpenKey(HKEY_LOCAL_MACHINE, kWriteLoopUndoKey, false, KEY_READ);
        for (const std::wstring& name : key ? EnumValueNames(key.get()) : std::vector<std::wstring>{}) {
            if (!undo.AppendValue(HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE", kWriteLoopUndoKey, name)) break;
            WIN32_FILE_ATTRIBUTE_DATA fa{};
            if (::GetFileAttributesExW(undo.Path().c_str(), GetFileExInfoStandard, &fa)) sizes.push_back(fa.nFileSizeLow);
        }
    }
    return sizes;
}

void RunTestWriteLoopIfAsked() {
    const std::wstring kind = Env(L"KES_TEST_WRITE_LOOP"), target = Env(L"KES_TEST_WRITE_TARGET");
    if (kind.empty() || target.empty()) return;
    RemovalGate gate;
    for (int i = 0;; ++i) {
        WriteTestFileVersion(kind, target, i % 2);
        // Each undo file is a new one: the loop keeps one at a time.
        if (kind == L"undo") {
            WIN32_FIND_DATAW fd;
            FindHandle h(::FindFirstFileW((ExtractFilePath(target) + L"Undo_*.reg").c_str(), &fd));
            if (h.valid())
                do gate.Delete(ExtractFilePath(target) + fd.cFileName);
                while (::FindNextFileW(h.get(), &fd));
        }
    }
}
