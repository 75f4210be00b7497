#include "logs/engine/logstats.h"
#include <windows.h>
#include "core/common.h"
#include "core/errors.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/text.h"
#include "core/winhandle.h"

LogStatistics ReadStatistics(std::vector<std::wstring>* unreadable) {
    LogStatistics s;
    auto read = [&](const wchar_t* name, uint32_t& into) {
        try {
            into = ReadCounter(name);
        } catch (const KesError&) {
            into = 0;
            if (unreadable) unreadable->push_back(name);
        }
    };
    read(L"JunkBytes", s.junkBytes);
    read(L"JunkFiles", s.junkFiles);
    read(L"EraserBytes", s.eraserBytes);
    read(L"ShortBytes", s.shortBytes);
    read(L"ShortFixed", s.shortFixed);
    read(L"ShortRemoved", s.shortRemoved);
    read(L"UninItems", s.uninItems);
    read(L"DupeBytes", s.dupeBytes);
    read(L"DupeFiles", s.dupeFiles);
    read(L"RegRefs", s.regRefs);
    return s;
}

std::wstring UnreadableCountersText(const std::vector<std::wstring>& names) {
    std::wstring list;
    for (const auto& n : names) list += (list.empty() ? L"\"" : L", \"") + n + L"\"";
    if (names.size() == 1) return L"The statistic " + list + L" holds no number and is shown as 0 until it is reset.";
    return L"These statistics hold no number and are shown as 0 until they are reset: " + list + L".";
}

std::wstring SpaceText(uint64_t bytes) {
    int64_t b = static_cast<int64_t>(bytes);
    return FormatBytes(b) + L" bytes. (" + FormatMegabytes(b) + L" megabytes)";
}

std::wstring CountText(uint64_t count) { return std::to_wstring(count); }

std::vector<std::wstring> CountersOfGroup(StatGroup group) {
    switch (group) {
        case StatGroup::Junk: return {L"JunkBytes", L"JunkFiles"};
        case StatGroup::Privacy: return {L"EraserBytes"};
        case StatGroup::Shortcuts: return {L"ShortBytes", L"ShortRemoved", L"ShortFixed"};
        case StatGroup::Uninstallers: return {L"UninItems"};
        case StatGroup::Dupes: return {L"DupeBytes", L"DupeFiles"};
        case StatGroup::Registry: return {L"RegRefs"};
        case StatGroup::All: break;
    }
    return std::vector<std::wstring>(std::begin(kCounterNames), std::end(kCounterNames));
}

void ResetStatistics(StatGroup group) {
    for (const auto& name : CountersOfGroup(group)) DeleteRegValue(kLogsKey, name);
}

std::optional<std::wstring> FindLogFile(const std::wstring& fileName) {
    // Only a plain file name is looked up, never a path or a pattern.
    if (fileName.empty() || fileName.find_first_of(L"\\/:*?") != std::wstring::npos) return std::nullopt;
    std::wstring folder = DataFolder();
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileW((folder + L"*").c_str(), &fd));
    if (!h.valid()) return std::nullopt;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (SameText(fd.cFileName, fileName)) return folder + fd.cFileName;
    } while (::FindNextFileW(h.get(), &fd));
    return std::nullopt;
}

namespace {

UniqueHandle OpenLogForReading(const std::wstring& path) {
    UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) ThrowSystemError(L"Cannot read the log file " + path, ::GetLastError());
    return h;
}

std::string ReadRest(HANDLE h) {
    std::string bytes;
    char buf[65536];
    DWORD n = 0;
    while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n) bytes.append(buf, n);
    return bytes;
}

std::wstring LogTextFromAnsi(const std::string& bytes) {
    std::wstring text = FromAnsi(bytes);
    // A damaged log may hold NUL bytes: a pane would end its text at the first one.
    for (auto& c : text)
        if (c == L'\0') c = L' ';
    return text;
}

}  // namespace

std::wstring ReadLogText(const std::wstring& path) {
    UniqueHandle h = OpenLogForReading(path);
    return LogTextFromAnsi(ReadRest(h.get()));
}

std::wstring LogPaneText(const std::wstring& path, size_t maxBytes) {
    UniqueHandle h = OpenLogForReading(path);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h.get(), &size) || static_cast<uint64_t>(size.QuadPart) <= maxBytes)
        return LogTextFromAnsi(ReadRest(h.get()));
    LARGE_INTEGER from{};
    from.QuadPart = size.QuadPart - static_cast<LONGLONG>(maxBytes);
    ::SetFilePointerEx(h.get(), from, nullptr, FILE_BEGIN);
    std::string tail = ReadRest(h.get());
    // Start at a whole line (a line end is never a lead byte of the ANSI code page).
    size_t lineStart = tail.find('\n');
    if (lineStart != std::string::npos && lineStart + 1 < tail.size()) tail.erase(0, lineStart + 1);
    uint64_t left = static_cast<uint64_t>(size.QuadPart) - tail.size();
    return L"[The first " + FormatBytes(static_cast<int64_t>(left)) + L" bytes of this log are not shown here. " +
           L"\"View in Text Editor\" shows the whole log.]\r\n" + LogTextFromAnsi(tail);
}

bool DeleteLogFile(const std::wstring& fileName, std::wstring& error) {
    error.clear();
    auto path = FindLogFile(fileName);
    if (!path) return true;
    if (::DeleteFileW(path->c_str())) return true;
    DWORD code = ::GetLastError();
    if (!FileExists(*path)) return true;
    error = SystemErrorText(code);
    return false;
}
