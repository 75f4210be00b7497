#include "tools/startup/engine/startupcmd.h"
#include <windows.h>
#include <cwctype>
#include "core/common.h"
#include "core/paths.h"
#include "core/registry.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Extensions of files Windows starts directly.
const wchar_t* const kExecutable[] = {L"exe", L"com", L"bat", L"cmd", L"pif", L"scr", L"lnk", L"msi", L"vbs", L"js", L"wsf"};

bool DefaultExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsTerminator(const std::wstring& s, size_t i, bool slashEnds) {
    return i >= s.size() || IsBlank(s[i]) || (slashEnds && s[i] == L'/');
}

// A word that starts with one of these is a switch: an argument of the program before it.
bool IsSwitch(wchar_t c) { return c == L'/' || c == L'-'; }

// Where an unquoted program that starts at `p` ends (one past its last character).
size_t ProgramEnd(const std::wstring& s, size_t p, bool slashEnds, const FileExistsTest& exists) {
    // 1. The end of the first executable name before a switch (no file name holds " /").
    for (size_t i = p; i < s.size() && s[i] != L'"'; ++i) {
        if (IsBlank(s[i]) && i + 1 < s.size() && s[i + 1] == L'/') break;
        if (s[i] != L'.') continue;
        for (const wchar_t* ext : kExecutable) {
            size_t n = wcslen(ext), j = 0;
            while (j < n && i + 1 + j < s.size() && std::towlower(s[i + 1 + j]) == ext[j]) ++j;
            if (j == n && IsTerminator(s, i + 1 + n, slashEnds)) return i + 1 + n;
        }
    }
    // 2. The first blank-separated prefix that names an existing file (as Windows tries them).
    const FileExistsTest& test = exists ? exists : FileExistsTest(DefaultExists);
    for (size_t q = p; q <= s.size(); ++q) {
        if (q < s.size() && !IsBlank(s[q])) continue;
        if (q > p && !IsBlank(s[q - 1])) {
            std::wstring prefix = s.substr(p, q - p);
            if (test(prefix) || test(prefix + L".exe")) return q;
        }
        if (q == s.size()) break;
    }
    // 3. The first blank.
    size_t q = p;
    while (q < s.size() && !IsBlank(s[q])) ++q;
    return q;
}

// The end of the blank-separated word at `p`; blanks inside double quotes belong to the word.
size_t WordEnd(const std::wstring& s, size_t p) {
    bool quoted = false;
    for (; p < s.size(); ++p) {
        if (s[p] == L'"') quoted = !quoted;
        else if (!quoted && IsBlank(s[p])) break;
    }
    return p;
}

std::wstring TrimBlanks(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool PathPresent(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The extensions Windows tries on a program named without one.
std::vector<std::wstring> ProgramExtensions() {
    std::wstring list = ExpandEnvironment(L"%PATHEXT%");
    if (list.empty() || list.find(L'%') != std::wstring::npos) list = L".COM;.EXE;.BAT;.CMD";
    std::vector<std::wstring> out;
    for (size_t p = 0; p <= list.size();) {
        size_t e = list.find(L';', p);
        if (e == std::wstring::npos) e = list.size();
        std::wstring ext = TrimBlanks(list.substr(p, e - p));
        if (ext.size() > 1 && ext[0] == L'.') out.push_back(ext);
        p = e + 1;
    }
    return out;
}

// The path as written, or else with an executable extension when it has none.
template <class Test>
bool WithProgramExtensions(const std::wstring& path, Test test) {
    if (test(path)) return true;
    if (!ExtractFileExt(path).empty()) return false;
    for (const std::wstring& ext : ProgramExtensions())
        if (test(path + ext)) return true;
    return false;
}

// A program registered under "App Paths" whose file is there.
bool InAppPaths(const std::wstring& name) {
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        for (REGSAM view : {static_cast<REGSAM>(KEY_WOW64_64KEY), static_cast<REGSAM>(KEY_WOW64_32KEY)}) {
            RegKey k = OpenKey(root, key, false, KEY_READ | view);
            if (!k) continue;
            std::wstring path = TrimBlanks(ExpandEnvironment(GetString(k.get(), L"").value_or(L"")));
            if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
            if (!path.empty() && PathPresent(path)) return true;
        }
    return false;
}

bool OnSearchPath(const std::wstring& name) {
    wchar_t found[MAX_PATH];
    return ::SearchPathW(nullptr, name.c_str(), nullptr, MAX_PATH, found, nullptr) != 0;
}

// A 32-bit program on 64-bit Windows sees another system folder than the programs it lists.
bool SystemFolderRedirected() {
#if defined(_WIN64)
    return false;
#else
    BOOL wow = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow) && wow;
#endif
}

}  // namespace

CommandParts ParseCommandLine(const std::wstring& command, const FileExistsTest& exists) {
    CommandParts parts;
    size_t p = 0;
    while (p < command.size() && IsBlank(command[p])) ++p;
    size_t rest;
    if (p < command.size() && command[p] == L'"') {
        size_t close = command.find(L'"', p + 1);
        parts.quoted = true;
        if (close == std::wstring::npos) {
            parts.program = command.substr(p + 1);
            rest = command.size();
        } else {
            parts.program = command.substr(p + 1, close - p - 1);
            rest = close + 1;
        }
    } else {
        size_t end = ProgramEnd(command, p, true, exists);
        parts.program = TrimBlanks(command.substr(p, end - p));
        rest = end;
    }
    parts.arguments = TrimBlanks(command.substr(rest));
    return parts;
}

std::vector<IniCommand> SplitIniCommands(const std::wstring& line, const FileExistsTest& exists) {
    std::vector<IniCommand> out;
    size_t p = 0;
    while (true) {
        while (p < line.size() && IsBlank(line[p])) ++p;
        if (p >= line.size()) break;
        size_t end;
        if (line[p] == L'"') {
            size_t close = line.find(L'"', p + 1);
            end = close == std::wstring::npos ? line.size() : close + 1;
            // Text glued to the closing quote belongs to the same program.
            while (end < line.size() && !IsBlank(line[end])) ++end;
        } else if (IsSwitch(line[p])) {
            end = WordEnd(line, p);   // a switch with no program before it stands alone
        } else {
            end = ProgramEnd(line, p, false, exists);
            if (end == p) end = p + 1;
        }
        // The switches after a program are its arguments ("tray.exe /min"), never the start of
        // the next program.
        for (size_t q = end;;) {
            while (q < line.size() && IsBlank(line[q])) ++q;
            if (q >= line.size() || !IsSwitch(line[q])) break;
            end = q = WordEnd(line, q);
        }
        out.push_back({line.substr(p, end - p), p, end - p});
        p = end;
    }
    return out;
}

bool RemoveIniCommand(std::wstring& line, const std::wstring& command, const FileExistsTest& exists) {
    std::vector<IniCommand> items = SplitIniCommands(line, exists);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].text != command) continue;
        size_t from, to;
        if (i + 1 < items.size()) {   // the program and the blanks after it
            from = items[i].start;
            to = items[i + 1].start;
        } else if (i > 0) {           // the last one: the blanks before it and the program
            from = items[i - 1].start + items[i - 1].length;
            to = items[i].start + items[i].length;
        } else {                      // the only one: the line keeps nothing
            line.clear();
            return true;
        }
        line.erase(from, to - from);
        return true;
    }
    return false;
}

bool HasIniCommand(const std::wstring& line, const std::wstring& command, const FileExistsTest& exists) {
    for (const IniCommand& c : SplitIniCommands(line, exists))
        if (c.text == command) return true;
    return false;
}

std::wstring AppendIniCommand(const std::wstring& line, const std::wstring& command) {
    std::wstring t = line;
    while (!t.empty() && IsBlank(t.back())) t.pop_back();
    size_t b = 0;
    while (b < t.size() && IsBlank(t[b])) ++b;
    if (b == t.size()) return command;
    return t + L" " + command;
}

std::wstring ProgramFileName(const std::wstring& program) {
    std::wstring p = program;
    if (p.size() >= 2 && p.front() == L'"' && p.back() == L'"') p = p.substr(1, p.size() - 2);
    size_t cut = p.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? p : p.substr(cut + 1);
}

ProgramPresence FindProgram(const std::wstring& command) {
    std::wstring program = TrimBlanks(ParseCommandLine(ExpandEnvironment(command)).program);
    if (program.empty() || program.find_first_of(L"%\"*?<>|") != std::wstring::npos) return ProgramPresence::Unknown;
    if (program.find_first_of(L"\\/:") == std::wstring::npos) {
        auto found = [](const std::wstring& name) { return InAppPaths(name) || OnSearchPath(name); };
        if (WithProgramExtensions(program, found)) return ProgramPresence::Found;
        if (ExtractFileExt(program).empty() || SystemFolderRedirected()) return ProgramPresence::Unknown;
        return ProgramPresence::Missing;
    }
    // A full path ("C:\..."); a relative one depends on the folder it is started from.
    if (program.size() < 3 || !std::iswalpha(program[0]) || program[1] != L':' || program[2] != L'\\')
        return ProgramPresence::Unknown;
    // A drive that comes and goes (removable, network, not there now) may hold it another time.
    UINT type = ::GetDriveTypeW(program.substr(0, 3).c_str());
    if (type != DRIVE_FIXED && type != DRIVE_RAMDISK) return ProgramPresence::Unknown;
    if (WithProgramExtensions(program, PathPresent)) return ProgramPresence::Found;
    if (SystemFolderRedirected() && IsPathInside(program, GetWindowsFolder())) return ProgramPresence::Unknown;
    return ProgramPresence::Missing;
}
