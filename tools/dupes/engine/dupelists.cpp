#include "tools/dupes/engine/dupelists.h"
#include <cwctype>
#include "core/common.h"
#include "core/registry.h"
#include "core/text.h"
#include "core/wholefile.h"
#include "core/winhandle.h"
#include "scan/TreeScan.h"

// --- option values -----------------------------------------------------------------------------

int64_t ParseSettingNumber(const std::wstring& text, int64_t defaultValue) {
    std::wstring t = Trim(text);
    bool negative = false;
    size_t p = 0;
    if (p < t.size() && (t[p] == L'-' || t[p] == L'+')) negative = t[p++] == L'-';
    int base = 10;
    if (t.size() - p > 2 && t[p] == L'0' && (t[p + 1] == L'x' || t[p + 1] == L'X')) {
        base = 16;
        p += 2;
    } else if (p < t.size() && t[p] == L'$') {
        base = 16;
        p += 1;
    }
    if (p >= t.size()) return defaultValue;
    uint64_t value = 0;
    for (; p < t.size(); ++p) {
        wchar_t c = t[p];
        int d;
        if (c >= L'0' && c <= L'9') d = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f') d = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F') d = c - L'A' + 10;
        else return defaultValue;
        if (value > (UINT64_MAX - d) / base) return defaultValue;
        value = value * base + d;
    }
    if (value > static_cast<uint64_t>(INT64_MAX)) return defaultValue;
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

int64_t ReadDupeNumber(const std::wstring& name, int64_t defaultValue) {
    RegKey k = OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(kDupeListKey), false, KEY_READ);
    if (!k) return defaultValue;
    auto v = QueryValue(k.get(), name);
    if (!v) return defaultValue;
    if (v->type == REG_SZ || v->type == REG_EXPAND_SZ) return ParseSettingNumber(RegDataToString(v->data), defaultValue);
    if (v->type == REG_DWORD && v->data.size() >= 4) {
        uint32_t d;
        memcpy(&d, v->data.data(), 4);
        return static_cast<int32_t>(d);
    }
    return defaultValue;
}

bool ReadDupeBool(const std::wstring& name, bool defaultValue) { return ReadDupeNumber(name, defaultValue ? 1 : 0) != 0; }

std::wstring ReadDupeText(const std::wstring& name, const std::wstring& defaultValue) {
    RegKey k = OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(kDupeListKey), false, KEY_READ);
    if (!k) return defaultValue;
    auto v = QueryValue(k.get(), name);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return defaultValue;
    return RegDataToString(v->data);
}

void WriteDupeText(const std::wstring& name, const std::wstring& value) { WriteRegString(kDupeListKey, name, value); }
void WriteDupeBool(const std::wstring& name, bool value) { WriteDupeText(name, value ? L"1" : L"0"); }

const std::vector<DupeMask>& DefaultDupeMasks() {
    static const std::vector<DupeMask> masks = {
        {L"*.exe", L"Executables"},   {L"*.dll", L"Dynamic Link Libraries"}, {L"*.ocx", L"ActiveX Controls"},
        {L"*.txt", L"Text Files"},    {L"*.doc", L"Documents"},              {L"*.htm", L"Web documents"},
        {L"*.html", L"Web documents"}, {L"*.bmp", L"Picture files"},         {L"*.jpg", L"Picture files"},
        {L"*.jpeg", L"Picture files"}, {L"*.gif", L"Picture files"},
    };
    return masks;
}

// --- result rows -------------------------------------------------------------------------------

RowKind KindOfCaption(const std::wstring& caption) {
    std::wstring t = Trim(caption);
    if (t.empty()) return RowKind::Separator;
    if (t.find(kGroupHeaderCaption) != std::wstring::npos) return RowKind::Header;
    return RowKind::File;
}

RowKind ResultRow::Kind() const { return KindOfCaption(caption); }

void AppendGroupRows(std::vector<ResultRow>& rows, const std::vector<ResultRow>& files) {
    if (!rows.empty()) rows.push_back({});
    rows.push_back({kGroupHeaderCaption, {}});
    rows.insert(rows.end(), files.begin(), files.end());
}

std::vector<size_t> RowsToTidy(const std::vector<ResultRow>& rows) {
    std::vector<bool> keep(rows.size(), false);
    bool anyKept = false;
    for (size_t i = 0; i < rows.size();) {
        if (rows[i].Kind() != RowKind::Header) {
            ++i;   // separators are decided below; files outside a group never stay
            continue;
        }
        size_t j = i + 1;
        while (j < rows.size() && rows[j].Kind() == RowKind::File) ++j;
        if (j - i - 1 >= 2) {
            for (size_t k = i; k < j; ++k) keep[k] = true;
            // The separator directly in front of a group that is not the first one stays.
            if (anyKept && i > 0 && rows[i - 1].Kind() == RowKind::Separator) keep[i - 1] = true;
            anyKept = true;
        }
        i = j;
    }
    std::vector<size_t> out;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!keep[i]) out.push_back(i);
    return out;
}

void GroupRange(const std::vector<ResultRow>& rows, size_t row, size_t& first, size_t& last) {
    first = last = 0;
    if (row >= rows.size()) return;
    size_t h = row;
    for (;;) {
        if (rows[h].Kind() == RowKind::Header) break;
        if (rows[h].Kind() == RowKind::Separator || h == 0) return;
        --h;
    }
    size_t e = h + 1;
    while (e < rows.size() && rows[e].Kind() == RowKind::File) ++e;
    first = h;
    last = e;
}

int64_t NumFiles(const std::vector<ResultRow>& rows) {
    int64_t n = 0;
    for (const auto& r : rows)
        if (r.Kind() == RowKind::File) ++n;
    return n;
}

// --- result files ------------------------------------------------------------------------------

std::wstring ResultFileLine(const ResultRow& row) {
    std::wstring line = L"\"" + row.caption + L"\"";
    if (row.Kind() == RowKind::File) line += L"," + JoinCommaText(row.columns);
    return line;
}

namespace {

std::wstring FromCodePage(UINT cp, const char* p, size_t n) {
    if (n == 0) return {};
    int w = ::MultiByteToWideChar(cp, 0, p, static_cast<int>(n), nullptr, 0);
    std::wstring out(w, L'\0');
    ::MultiByteToWideChar(cp, 0, p, static_cast<int>(n), out.data(), w);
    return out;
}

}  // namespace

bool WriteResultFiles(const std::vector<ResultRow>& rows, const std::wstring& duplicatesPath,
                      const std::wstring& newListPath, std::wstring& error) {
    std::string all = "\xEF\xBB\xBF", fresh = "\xEF\xBB\xBF";
    for (const auto& r : rows) {
        all += ToUtf8(ResultFileLine(r)) + "\r\n";
        if (r.caption.size() > 2 && r.caption[1] == L':') fresh += ToUtf8(r.caption) + "\r\n";
    }
    return WriteFileWhole(duplicatesPath, all, error) && WriteFileWhole(newListPath, fresh, error);
}

bool ReadTextLines(const std::wstring& path, std::vector<std::wstring>& lines, size_t* damaged) {
    lines.clear();
    if (damaged) *damaged = 0;
    UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) return false;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(h.get(), &size) || size.QuadPart > (512ll << 20)) return false;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        if (!::ReadFile(h.get(), bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n, nullptr)) return false;
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    std::wstring text;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = FromUtf8(bytes.data() + 3, bytes.size() - 3);
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
               static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        // UTF-16 big-endian.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<wchar_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                static_cast<unsigned char>(bytes[i + 1])));
    } else {
        // Plain text: UTF-8 when it is valid UTF-8, else the ANSI code page.
        int w = bytes.empty() ? 0
                              : ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                      static_cast<int>(bytes.size()), nullptr, 0);
        text = w > 0 ? FromUtf8(bytes) : FromAnsi(bytes);
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (line.find(L'\0') != std::wstring::npos) {
            if (damaged) ++*damaged;
        } else if (!Trim(line).empty()) {
            lines.push_back(line);
        }
        if (end >= text.size()) break;
        start = end + 1;
    }
    return true;
}

ReloadedList ReadResultFile(const std::wstring& path) {
    ReloadedList out;
    std::vector<std::wstring> lines;
    size_t damaged = 0;
    ReadTextLines(path, lines, &damaged);
    // Separator rows are written as two double quotes, so no line of the file is blank.
    for (const auto& line : lines) {
        // A line cut inside its quoted caption (a truncated file) names no file.
        std::wstring t = Trim(line);
        if (!t.empty() && t[0] == L'"') {
            size_t q = 1;
            for (;;) {
                q = t.find(L'"', q);
                if (q == std::wstring::npos || q + 1 >= t.size() || t[q + 1] != L'"') break;
                q += 2;
            }
            if (q == std::wstring::npos) {
                ++damaged;
                continue;
            }
        }
        std::vector<std::wstring> values = ParseCommaText(line);
        ResultRow row;
        if (!values.empty()) row.caption = Trim(values[0]);
        // A file row names a file by its full path (a drive or a share); anything else is damage.
        if (row.Kind() == RowKind::File &&
            !(row.caption.size() > 3 && ((row.caption[1] == L':' && row.caption[2] == L'\\') ||
                                         row.caption.compare(0, 2, L"\\\\") == 0))) {
            ++damaged;
            continue;
        }
        for (size_t i = 1; i < values.size(); ++i) row.columns.push_back(Trim(values[i]));
        out.rows.push_back(std::move(row));
    }
    // Groups left with fewer than two files (a truncated or edited file) are not shown.
    std::vector<size_t> drop = RowsToTidy(out.rows);
    size_t lostFiles = 0;
    for (size_t i : drop) lostFiles += out.rows[i].Kind() == RowKind::File ? 1 : 0;
    if (damaged > 0 || lostFiles > 0) {
        out.problem = L"The list " + path + L" is damaged: ";
        if (damaged > 0) out.problem += std::to_wstring(damaged) + L" line(s) could not be read";
        if (damaged > 0 && lostFiles > 0) out.problem += L" and ";
        if (lostFiles > 0) out.problem += std::to_wstring(lostFiles) + L" file(s) were left without their duplicates";
        out.problem += L"; they are not shown.";
    }
    for (auto it = drop.rbegin(); it != drop.rend(); ++it) out.rows.erase(out.rows.begin() + static_cast<long>(*it));
    // Every file after the first of its group counts, as it did in the search.
    for (size_t i = 1; i < out.rows.size(); ++i) {
        const ResultRow& r = out.rows[i];
        if (r.Kind() != RowKind::File || out.rows[i - 1].Kind() != RowKind::File) continue;
        ++out.duplicateCount;
        if (!r.columns.empty()) {
            int64_t n = ParseSettingNumber(r.columns[0], -1);
            if (n > 0) out.duplicateBytes += n;
        }
    }
    return out;
}

std::wstring FileStampText(const std::wstring& path, const std::wstring& prefix) {
    WIN32_FILE_ATTRIBUTE_DATA fa;
    FILETIME local;
    SYSTEMTIME st;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fa) ||
        !::FileTimeToLocalFileTime(&fa.ftLastWriteTime, &local) || !::FileTimeToSystemTime(&local, &st))
        return prefix;
    static const wchar_t* months[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                      L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    wchar_t buf[64];
    swprintf(buf, 64, L"%04u-%ls-%02u at %02u:%02u:%02u", st.wYear, months[(st.wMonth + 11) % 12], st.wDay, st.wHour,
             st.wMinute, st.wSecond);
    return prefix + L" " + buf;
}
