#include "tools/installmon/engine/in32INIu.h"
#include <algorithm>
#include <memory>
#include "core/common.h"
#include "core/errors.h"
#include "core/paths.h"

namespace {

// The strings of a double-NUL-terminated list, read with a buffer that grows until it holds it.
template <typename Fn>
std::vector<std::wstring> ReadList(Fn&& call) {
    std::vector<wchar_t> buf(8192);
    for (;;) {
        DWORD n = call(buf.data(), static_cast<DWORD>(buf.size()));
        if (n < buf.size() - 2 || buf.size() >= (1u << 24)) {
            std::vector<std::wstring> items;
            const wchar_t* p = buf.data();
            const wchar_t* end = buf.data() + std::min<size_t>(n, buf.size());
            while (p < end && *p) {
                std::wstring s(p);
                p += s.size() + 1;
                items.push_back(std::move(s));
            }
            return items;
        }
        buf.resize(buf.size() * 4);
    }
}

std::wstring StripQuotes(const std::wstring& v) {
    if (v.size() >= 2 && ((v.front() == L'"' && v.back() == L'"') || (v.front() == L'\'' && v.back() == L'\'')))
        return v.substr(1, v.size() - 2);
    return v;
}

std::wstring OneLine(std::wstring s) {
    for (wchar_t& c : s)
        if (c == L'\r' || c == L'\n') c = L' ';
    return s;
}

// A snapshot line taken apart: the section (with its brackets), the key and the value.
struct IniLine {
    std::wstring text, section, key, value;
    bool end = true;
};

IniLine Parse(const std::wstring& text) {
    IniLine l;
    l.end = false;
    l.text = text;
    size_t close = text.find(L']');
    if (close == std::wstring::npos) {
        l.section = text;
        return l;
    }
    l.section = text.substr(0, close + 1);
    std::wstring rest = text.substr(close + 1);
    size_t eq = rest.find(L'=');
    l.key = eq == std::wstring::npos ? rest : rest.substr(0, eq);
    l.value = eq == std::wstring::npos ? L"" : rest.substr(eq + 1);
    return l;
}

class IniReader {
public:
    // An empty path reads as an empty file.
    IniReader(const std::wstring& path, bool plain) : plain_(plain) {
        if (!path.empty()) in_ = std::make_unique<LineReader>(path);
    }
    IniLine cur;
    void Next() {
        if (!in_ || !in_->Next(raw_)) {
            cur = IniLine{};
            return;
        }
        std::wstring t = FromUtf8(raw_);
        if (plain_) {
            cur = IniLine{t, L"", L"", L"", false};
        } else {
            cur = Parse(t);
        }
    }
private:
    std::unique_ptr<LineReader> in_;
    std::string raw_;
    bool plain_;
};

// Section, then key, then value: the order the snapshot is written in. The end of a file sorts
// after everything.
int CompareLines(const IniLine& a, const IniLine& b) {
    if (a.end || b.end) return a.end == b.end ? 0 : a.end ? 1 : -1;
    int r = CompareNames(a.section, b.section);
    if (r == 0) r = CompareNames(a.key, b.key);
    if (r == 0) r = CompareNames(a.value, b.value);
    return r;
}

// The merge of two sorted files. keyed: snapshot lines (sections and keys); otherwise plain
// device lines reported with the "[386Enh]" prefix.
void Merge(const std::wstring& before, const std::wstring& after, IniChanges& c, bool keyed) {
    IniReader a(before, !keyed), b(after, !keyed);
    a.Next();
    b.Next();
    auto gone = [&](const IniLine& l) {
        if (!keyed) c.keysDeleted.push_back(L"[386Enh]" + l.text);
        else if (l.key.empty()) c.sectionsDeleted.push_back(l.text);
        else c.keysDeleted.push_back(l.text);
    };
    auto came = [&](const IniLine& l) {
        if (!keyed) c.keysAdded.push_back(L"[386Enh]" + l.text);
        else if (l.key.empty()) c.sectionsAdded.push_back(l.text);
        else c.keysAdded.push_back(l.text);
    };
    auto sameKey = [&] {
        return keyed && !a.cur.end && !b.cur.end && !a.cur.key.empty() && CompareNames(a.cur.section, b.cur.section) == 0 &&
               CompareNames(a.cur.key, b.cur.key) == 0;
    };
    while (!a.cur.end || !b.cur.end) {
        int r = CompareLines(a.cur, b.cur);
        if (r == 0) {
            a.Next();
            b.Next();
        } else if (sameKey()) {
            c.keysChanged.push_back(a.cur.text + L" to " + b.cur.value);
            a.Next();
            b.Next();
        } else if (r < 0) {
            gone(a.cur);
            a.Next();
        } else {
            came(b.cur);
            b.Next();
        }
    }
}

}  // namespace

void IniChanges::Clear() {
    keysAdded.clear();
    keysDeleted.clear();
    keysChanged.clear();
    sectionsAdded.clear();
    sectionsDeleted.clear();
}

bool IniChanges::Empty() const {
    return keysAdded.empty() && keysDeleted.empty() && keysChanged.empty() && sectionsAdded.empty() &&
           sectionsDeleted.empty();
}

std::vector<IniSection> ReadIniForSnapshot(const std::wstring& path) {
    std::vector<IniSection> result;
    std::vector<std::wstring> names = ReadList([&](wchar_t* buf, DWORD size) {
        return ::GetPrivateProfileSectionNamesW(buf, size, path.c_str());
    });
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) { return CompareNames(a, b) < 0; });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::wstring& a, const std::wstring& b) { return CompareNames(a, b) == 0; }),
                names.end());
    for (const std::wstring& name : names) {
        IniSection s{OneLine(name), {}};
        // One read per section; a key given twice counts once, with its first value, as a
        // single-key read would answer.
        std::vector<std::wstring> raw = ReadList([&](wchar_t* buf, DWORD size) {
            return ::GetPrivateProfileSectionW(name.c_str(), buf, size, path.c_str());
        });
        std::vector<std::pair<std::wstring, std::wstring>> keys;
        for (const std::wstring& line : raw) {
            size_t eq = line.find(L'=');
            if (eq == std::wstring::npos) continue;
            std::wstring key = Trim(line.substr(0, eq)), value = StripQuotes(Trim(line.substr(eq + 1)));
            if (key.empty() || key[0] == L';' || value.empty()) continue;
            bool seen = std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return CompareNames(k.first, key) == 0; });
            if (!seen) keys.emplace_back(OneLine(key), OneLine(value));
        }
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            int r = CompareNames(a.first, b.first);
            return r != 0 ? r < 0 : CompareNames(a.second, b.second) < 0;
        });
        for (const auto& k : keys) s.lines.push_back(k.first + L"=" + k.second);
        result.push_back(std::move(s));
    }
    return result;
}

bool WriteIniSnapshot(const std::wstring& iniFile, const std::wstring& workFolder, const std::wstring& ext,
                      const SnapshotEvents& events) {
    events.Progress(L"Recording INI file:", ExtractFileName(iniFile));
    if (events.Aborted()) return false;
    std::wstring path = ResolveIniPath(iniFile);
    if (!FileExists(path)) return true;
    std::vector<IniSection> sections = ReadIniForSnapshot(path);
    LineWriter out(IniWorkFileName(workFolder, iniFile, ext));
    for (const IniSection& s : sections) {
        std::wstring prefix = L"[" + s.name + L"]";
        out.WriteLine(prefix);
        for (const std::wstring& line : s.lines) out.WriteLine(prefix + line);
    }
    out.Close();
    return true;
}

void WriteDeviceList(const std::wstring& iniFile, const std::wstring& deviceListFile) {
    std::vector<std::wstring> lines;
    std::wstring path = ResolveIniPath(iniFile);
    if (FileExists(path)) {
        LineReader in(path);
        std::string raw;
        bool inside = false;
        while (in.Next(raw)) {
            // INI files of this kind are in the ANSI code page.
            std::wstring line = Trim(FromAnsi(raw));
            if (!inside) {
                inside = SameText(line, L"[386Enh]");
                continue;
            }
            if (line.empty()) continue;
            if (line[0] == L'[') break;
            if (UpperCase(line).find(L"DEVICE=") != std::wstring::npos) lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end(), [](const std::wstring& a, const std::wstring& b) { return CompareNames(a, b) < 0; });
    LineWriter out(deviceListFile);
    for (const std::wstring& l : lines) out.WriteLine(l);
    out.Close();
}

void CompareIniSnapshots(const std::wstring& before, const std::wstring& after, IniChanges& changes) {
    changes.Clear();
    Merge(before, after, changes, true);
}

void CompareDeviceLists(const std::wstring& before, const std::wstring& after, IniChanges& changes) {
    auto drop = [](std::vector<std::wstring>& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::wstring& s) { return UpperCase(s).find(L"[386ENH]DEVICE=") != std::wstring::npos; }),
                   list.end());
    };
    drop(changes.keysAdded);
    drop(changes.keysDeleted);
    drop(changes.keysChanged);
    Merge(before, after, changes, false);
}
