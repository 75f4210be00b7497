#include "tools/startup/engine/startupcmd.h"
#include <windows.h>
#include <cwctype>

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
