#include "tools/eraser/engine/browsers.h"

#include <shlobj.h>
#include <userenv.h>
#include <algorithm>
#include "core/common.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/remover.h"
#include "core/text.h"
#include "core/winhandle.h"
#include "tools/eraser/engine/Dirscan.h"
#include "tools/eraser/engine/jsonread.h"

namespace {

// What each family keeps where, from the browsers' own layouts. A name ending in '*' is a mask
// matched against the names in the profile folder.
struct ItemPlaces {
    std::vector<const wchar_t*> folders;   // emptied
    std::vector<const wchar_t*> files;     // deleted
};

const ItemPlaces kNone{};

const ItemPlaces& Places(BrowserFamily family, BrowserItem item) {
    static const ItemPlaces chromiumCache{{L"Cache", L"Code Cache", L"GPUCache", L"Media Cache", L"Application Cache",
                                           L"Service Worker\\CacheStorage", L"Service Worker\\ScriptCache",
                                           L"DawnCache", L"DawnGraphiteCache", L"DawnWebGPUCache"},
                                          {}};
    static const ItemPlaces chromiumCookies{{}, {L"Cookies", L"Cookies-journal", L"Network\\Cookies",
                                                 L"Network\\Cookies-journal"}};
    static const ItemPlaces chromiumHistory{
        {},
        {L"History", L"History-journal", L"Archived History", L"Archived History-journal", L"History Index *",
         L"Visited Links", L"Top Sites", L"Top Sites-journal", L"Shortcuts", L"Shortcuts-journal",
         L"Network Action Predictor", L"Network Action Predictor-journal", L"History Provider Cache"}};
    static const ItemPlaces chromiumSessions{{L"Sessions"},
                                             {L"Current Session", L"Current Tabs", L"Last Session", L"Last Tabs"}};
    static const ItemPlaces firefoxCache{{L"cache2", L"jumpListCache", L"thumbnails", L"OfflineCache"}, {}};
    static const ItemPlaces firefoxCookies{
        {}, {L"cookies.sqlite", L"cookies.sqlite-wal", L"cookies.sqlite-shm", L"cookies.sqlite-journal"}};
    static const ItemPlaces firefoxForms{
        {}, {L"formhistory.sqlite", L"formhistory.sqlite-wal", L"formhistory.sqlite-shm", L"formhistory.sqlite-journal"}};
    static const ItemPlaces firefoxSessions{{L"sessionstore-backups"},
                                            {L"sessionstore.jsonlz4", L"sessionstore.js", L"sessionCheckpoints.json"}};
    if (family == BrowserFamily::Chromium) {
        switch (item) {
            case BrowserItem::Cache: return chromiumCache;
            case BrowserItem::Cookies: return chromiumCookies;
            case BrowserItem::History: return chromiumHistory;
            case BrowserItem::FormData: return kNone;   // "Web Data" also holds addresses and search engines
            case BrowserItem::Sessions: return chromiumSessions;
        }
    } else {
        switch (item) {
            case BrowserItem::Cache: return firefoxCache;
            case BrowserItem::Cookies: return firefoxCookies;
            case BrowserItem::History: return kNone;    // places.sqlite also holds the bookmarks
            case BrowserItem::FormData: return firefoxForms;
            case BrowserItem::Sessions: return firefoxSessions;
        }
    }
    return kNone;
}

// Why an item the family cannot take was left, for the log.
const wchar_t* LeftAloneWhy(BrowserFamily family, BrowserItem item) {
    if (family == BrowserFamily::Firefox && item == BrowserItem::History)
        return L"history was left: places.sqlite holds the bookmarks too";
    if (family == BrowserFamily::Chromium && item == BrowserItem::FormData)
        return L"form data was left: \"Web Data\" holds the saved addresses and search engines too";
    return L"";
}

bool IsPlainFolder(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsPlainFile(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A name that can only be one folder directly inside another.
bool IsPlainName(const std::wstring& name) {
    if (name.empty() || name.size() > 255 || name == L"." || name == L"..") return false;
    if (name.back() == L'.' || name.back() == L' ') return false;
    for (wchar_t c : name)
        if (c < 0x20 || wcschr(L"\\/:*?\"<>|", c)) return false;
    return true;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    return ExcludeTrailingBackslash(folder) + L"\\" + name;
}

// Lines of an INI text, whatever their ends.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            lines.push_back(line);
            line.clear();
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A relative profile path ("Profiles/abc.default") with backslashes, or nothing when a part of
// it could leave the folder or is no plain name.
std::optional<std::wstring> RelativeProfilePath(const std::wstring& path) {
    std::wstring out, part;
    std::wstring p = path;
    std::replace(p.begin(), p.end(), L'/', L'\\');
    if (p.empty()) return std::nullopt;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(L'\\', start);
        if (end == std::wstring::npos) end = p.size();
        part = p.substr(start, end - start);
        if (!IsPlainName(part)) return std::nullopt;
        if (!out.empty()) out += L'\\';
        out += part;
        start = end + 1;
    }
    return out;
}

// An absolute profile path: "X:\..." whose every part is a plain name.
std::optional<std::wstring> AbsoluteProfilePath(const std::wstring& path) {
    std::wstring p = path;
    std::replace(p.begin(), p.end(), L'/', L'\\');
    if (p.size() < 4 || !iswalpha(p[0]) || p[1] != L':' || p[2] != L'\\') return std::nullopt;
    auto rest = RelativeProfilePath(ExcludeTrailingBackslash(p.substr(3)));
    if (!rest) return std::nullopt;
    return p.substr(0, 3) + *rest;
}

void AddUser(std::vector<BrowserUser>& users, const BrowserUser& u) {
    if (u.roaming.empty() && u.local.empty()) return;
    for (const auto& known : users)
        if (SameText(known.roaming, u.roaming) && SameText(known.local, u.local)) return;
    users.push_back(u);
}

BrowserUser UserOfProfileFolder(const std::wstring& profile) {
    BrowserUser u;
    std::wstring roaming = Join(profile, L"AppData\\Roaming"), local = Join(profile, L"AppData\\Local");
    if (IsPlainFolder(roaming)) u.roaming = roaming;
    if (IsPlainFolder(local)) u.local = local;
    return u;
}

}  // namespace

const wchar_t* BrowserItemName(BrowserItem item) {
    switch (item) {
        case BrowserItem::Cache: return L"cache";
        case BrowserItem::Cookies: return L"cookies";
        case BrowserItem::History: return L"history";
        case BrowserItem::FormData: return L"form data";
        case BrowserItem::Sessions: return L"sessions";
    }
    return L"";
}

const std::vector<BrowserDef>& KnownBrowsers() {
    static const std::vector<BrowserDef> browsers{
        {L"Chrome", L"Google Chrome", BrowserFamily::Chromium, L"Google\\Chrome\\User Data", false, false},
        {L"Edge", L"Microsoft Edge", BrowserFamily::Chromium, L"Microsoft\\Edge\\User Data", false, false},
        {L"Brave", L"Brave", BrowserFamily::Chromium, L"BraveSoftware\\Brave-Browser\\User Data", false, false},
        {L"Vivaldi", L"Vivaldi", BrowserFamily::Chromium, L"Vivaldi\\User Data", false, false},
        {L"Opera", L"Opera", BrowserFamily::Chromium, L"Opera Software\\Opera Stable", true, true},
        {L"Firefox", L"Mozilla Firefox", BrowserFamily::Firefox, L"Mozilla\\Firefox", true, false},
    };
    return browsers;
}

bool BrowserItemSupported(BrowserFamily family, BrowserItem item) {
    const ItemPlaces& p = Places(family, item);
    return !p.folders.empty() || !p.files.empty();
}

std::vector<BrowserUser> MachineBrowserUsers() {
    std::vector<BrowserUser> users;
    AddUser(users, {ExcludeTrailingBackslash(GetShellFolder(CSIDL_APPDATA)),
                    ExcludeTrailingBackslash(GetShellFolder(CSIDL_LOCAL_APPDATA))});
    std::vector<std::wstring> profiles = ProfileListFolders();
    if (profiles.empty()) {
        // No profile list: every folder of the users folder.
        wchar_t buf[MAX_PATH + 1];
        DWORD n = MAX_PATH + 1;
        if (::GetProfilesDirectoryW(buf, &n)) {
            WIN32_FIND_DATAW fd;
            FindHandle h(::FindFirstFileW(Join(buf, L"*").c_str(), &fd));
            if (h.valid()) do {
                    std::wstring name = fd.cFileName;
                    if (name != L"." && name != L".." && (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                        !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                        profiles.push_back(Join(buf, name));
                } while (::FindNextFileW(h.get(), &fd));
        }
    }
    for (const auto& p : profiles)
        if (!p.empty() && IsPlainFolder(p)) AddUser(users, UserOfProfileFolder(p));
    return users;
}

std::optional<std::vector<std::wstring>> ChromiumProfileNames(const std::string& localState) {
    auto doc = ParseJson(localState);
    if (!doc || !doc->IsObject()) return std::nullopt;
    const JsonValue* profile = doc->Member("profile");
    const JsonValue* cache = profile ? profile->Member("info_cache") : nullptr;
    if (!cache || !cache->IsObject()) return std::nullopt;
    std::vector<std::wstring> names;
    for (const auto& m : cache->members) {
        std::wstring name = FromUtf8(m.first);
        if (!IsPlainName(name)) continue;
        if (std::none_of(names.begin(), names.end(), [&](const std::wstring& n) { return SameText(n, name); }))
            names.push_back(name);
    }
    return names;
}

std::optional<std::vector<FirefoxProfileEntry>> ParseProfilesIni(const std::string& text) {
    std::string bytes = text;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    if (bytes.find('\0') != std::string::npos) return std::nullopt;   // not a text file
    std::wstring wide = FromUtf8(bytes);
    struct Section {
        bool profile = false;
        std::optional<std::wstring> name, path, relative;
    };
    std::vector<Section> sections;
    bool sawSection = false;
    for (std::wstring line : SplitLines(wide)) {
        line = Trim(line);
        if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
        if (line[0] == L'[') {
            if (line.back() != L']') return std::nullopt;
            std::wstring title = line.substr(1, line.size() - 2);
            Section s;
            s.profile = StartsWithText(title, L"Profile") && title.size() > 7 &&
                        std::all_of(title.begin() + 7, title.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
            sections.push_back(s);
            sawSection = true;
            continue;
        }
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos || sections.empty()) return std::nullopt;   // no INI line
        std::wstring key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        Section& s = sections.back();
        if (SameText(key, L"Name")) s.name = value;
        else if (SameText(key, L"Path")) s.path = value;
        else if (SameText(key, L"IsRelative")) s.relative = value;
    }
    if (!sawSection) return std::nullopt;
    std::vector<FirefoxProfileEntry> out;
    for (const auto& s : sections) {
        if (!s.profile || !s.path || !s.relative) continue;
        FirefoxProfileEntry e;
        e.name = s.name.value_or(L"");
        if (*s.relative == L"1") {
            auto p = RelativeProfilePath(*s.path);
            if (!p) continue;
            e.path = *p;
        } else if (*s.relative == L"0") {
            auto p = AbsoluteProfilePath(*s.path);
            if (!p) continue;
            e.path = *p;
            e.relative = false;
        } else {
            continue;
        }
        out.push_back(e);
    }
    return out;
}

std::optional<std::string> ReadSmallFile(const std::wstring& path, size_t limit) {
    UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return std::nullopt;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h.get(), &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > limit)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        if (!::ReadFile(h.get(), &bytes[got], static_cast<DWORD>(bytes.size() - got), &n, nullptr)) return std::nullopt;
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

std::vector<BrowserProfile> FindBrowserProfiles(const BrowserDef& browser, const BrowserUser& user) {
    std::vector<BrowserProfile> found;
    const std::wstring& base = browser.roaming ? user.roaming : user.local;
    if (base.empty()) return found;
    const std::wstring root = Join(base, browser.folder);
    if (!IsPlainFolder(root)) return found;
    // A profile is a folder the browser has used: it holds the browser's own settings file. A
    // damaged list that names some other existing folder (a parent, a cut-off path) names none.
    const wchar_t* settingsFile = browser.family == BrowserFamily::Chromium ? L"Preferences" : L"prefs.js";
    auto add = [&](BrowserProfile p) {
        if (!IsPlainFolder(p.folder)) return;
        if (!IsPlainFile(Join(p.folder, settingsFile))) return;
        for (const auto& f : found)
            if (SameText(f.folder, p.folder)) return;
        found.push_back(std::move(p));
    };
    if (browser.family == BrowserFamily::Chromium && browser.singleProfile) {
        BrowserProfile p;
        p.browser = &browser;
        p.name = ExtractFileName(root);
        p.folder = root;
        p.localFolder = user.local.empty() ? root : Join(user.local, browser.folder);
        p.lockFile = Join(root, L"lockfile");
        p.dataFolder = root;
        add(p);
    } else if (browser.family == BrowserFamily::Chromium) {
        auto text = ReadSmallFile(Join(root, L"Local State"));
        auto names = text ? ChromiumProfileNames(*text) : std::nullopt;
        if (!names) return found;
        for (const auto& name : *names) {
            BrowserProfile p;
            p.browser = &browser;
            p.name = name;
            p.folder = Join(root, name);
            p.localFolder = p.folder;
            p.lockFile = Join(root, L"lockfile");
            p.dataFolder = root;
            add(p);
        }
    } else {
        auto text = ReadSmallFile(Join(root, L"profiles.ini"), 1024 * 1024);
        auto entries = text ? ParseProfilesIni(*text) : std::nullopt;
        if (!entries) return found;
        for (const auto& e : *entries) {
            BrowserProfile p;
            p.browser = &browser;
            p.folder = e.relative ? Join(root, e.path) : e.path;
            p.name = e.name.empty() ? ExtractFileName(p.folder) : e.name;
            // A profile kept below the roaming folder has its caches in the local twin of that
            // path; one kept elsewhere has them in its own folder.
            p.localFolder = e.relative && !user.local.empty() ? Join(Join(user.local, browser.folder), e.path) : p.folder;
            p.lockFile = Join(p.folder, L"parent.lock");
            add(p);
        }
    }
    return found;
}

bool IsFileHeldOpen(const std::wstring& path) {
    // A browser holds its lock file open for writing (or wholly to itself): opening it for
    // reading while refusing to share writing then fails.
    UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.valid()) return false;
    DWORD e = ::GetLastError();
    return e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND;
}

std::vector<std::wstring> SharedCacheFolders(const std::wstring& dataFolder) {
    std::vector<std::wstring> out;
    if (dataFolder.empty()) return out;
    for (const wchar_t* name : {L"ShaderCache", L"GrShaderCache", L"GraphiteDawnCache"}) {
        std::wstring f = Join(dataFolder, name);
        if (IsPlainFolder(f)) out.push_back(f);
    }
    return out;
}

BrowserTargets ProfileTargets(const BrowserProfile& profile, BrowserItem item) {
    BrowserTargets t;
    t.within = profile.folder;
    const ItemPlaces& places = Places(profile.browser->family, item);
    // Caches may be in the profile's folder, its local twin, or both.
    std::vector<std::wstring> roots{profile.folder};
    if (item == BrowserItem::Cache) {
        roots = {profile.localFolder};
        if (!SameText(profile.localFolder, profile.folder)) roots.push_back(profile.folder);
    }
    for (const auto& root : roots)
        for (const wchar_t* name : places.folders) {
            std::wstring f = Join(root, name);
            if (IsPlainFolder(f)) t.foldersToEmpty.push_back(f);
        }
    for (const wchar_t* name : places.files) {
        std::wstring n = name;
        if (n.back() != L'*') {
            std::wstring f = Join(profile.folder, n);
            if (IsPlainFile(f)) t.files.push_back(f);
            continue;
        }
        WIN32_FIND_DATAW fd;
        FindHandle h(::FindFirstFileW(Join(profile.folder, L"*").c_str(), &fd));
        if (!h.valid()) continue;
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && MatchFileMask(fd.cFileName, n))
                t.files.push_back(Join(profile.folder, fd.cFileName));
        } while (::FindNextFileW(h.get(), &fd));
    }
    return t;
}

namespace {

// Whether a file to remove is open in another program (a running browser).
bool FileInUse(const std::wstring& path) {
    UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.valid()) return false;
    DWORD e = ::GetLastError();
    return e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION;
}

struct Tally {
    int64_t items = 0, bytes = 0, stayed = 0;
};

void EmptyInto(RemovalGate& gate, const std::wstring& folder, Tally& tally, BrowserEraseReport& r) {
    CanonicalPath canonical;
    if (std::wstring why = gate.CheckFolderToEmpty(folder, &canonical); !why.empty()) {
        r.lines.push_back(L"  Folder \"" + folder + L"\" was not emptied: " + why + L".");
        r.failed.push_back(folder);
        ++tally.stayed;
        return;
    }
    EmptyFolderResult e = gate.EmptyFolder(canonical.path, false);
    for (const auto& item : e.items) {
        if (item.Removed()) {
            ++tally.items;
            tally.bytes += static_cast<int64_t>(item.size);
        } else if (item.outcome == RemovalOutcome::Failed || item.outcome == RemovalOutcome::Refused) {
            r.failed.push_back(item.path);
            ++tally.stayed;
        }
    }
}

std::wstring ProfileTitle(const BrowserProfile& p) {
    return std::wstring(p.browser->name) + L", profile \"" + p.name + L"\"";
}

std::wstring TallyText(const Tally& t) {
    std::wstring s = std::to_wstring(t.items) + (t.items == 1 ? L" item removed (" : L" items removed (") +
                     std::to_wstring(t.bytes) + L" bytes)";
    if (t.stayed) s += L", " + std::to_wstring(t.stayed) + L" stayed";
    return s;
}

}  // namespace

BrowserEraseReport EraseBrowserTraces(const std::vector<BrowserUser>& users, const std::vector<BrowserChoice>& choices,
                                      const std::function<void()>& pump) {
    BrowserEraseReport r;
    RemovalGate gate;
    Remover remover;
    remover.Method = RemovalMethod::Delete;
    for (const auto& user : users) {
        for (const auto& choice : choices) {
            if (!choice.browser || std::none_of(choice.items.begin(), choice.items.end(), [](bool b) { return b; }))
                continue;
            const BrowserDef& browser = *choice.browser;
            std::vector<std::wstring> sharedDone;
            for (const BrowserProfile& p : FindBrowserProfiles(browser, user)) {
                if (pump) pump();
                ++r.profiles;
                const std::wstring title = ProfileTitle(p);
                if (choice.items[static_cast<size_t>(BrowserItem::Cache)]) {
                    Tally t;
                    BrowserTargets targets = ProfileTargets(p, BrowserItem::Cache);
                    for (const auto& folder : {p.dataFolder, p.localFolder}) {
                        if (folder.empty() ||
                            std::any_of(sharedDone.begin(), sharedDone.end(),
                                        [&](const std::wstring& d) { return SameText(d, folder); }))
                            continue;
                        sharedDone.push_back(folder);
                        for (const auto& f : SharedCacheFolders(folder)) targets.foldersToEmpty.push_back(f);
                    }
                    for (const auto& f : targets.foldersToEmpty) EmptyInto(gate, f, t, r);
                    if (!targets.foldersToEmpty.empty()) r.lines.push_back(L"  " + title + L": cache: " + TallyText(t));
                    r.removedBytes += t.bytes;
                    r.removedFiles += t.items;
                }
                // The rest only while the browser does not hold the profile, and then all of it.
                std::vector<std::pair<BrowserItem, BrowserTargets>> rest;
                bool busy = false;
                for (BrowserItem item : {BrowserItem::Cookies, BrowserItem::History, BrowserItem::FormData,
                                         BrowserItem::Sessions}) {
                    if (!BrowserItemSupported(browser.family, item)) continue;
                    if (!choice.items[static_cast<size_t>(item)]) continue;
                    BrowserTargets t = ProfileTargets(p, item);
                    for (const auto& f : t.files) busy = busy || FileInUse(f);
                    for (const auto& folder : t.foldersToEmpty)
                        for (const auto& f : ListFilesBelow(folder)) busy = busy || FileInUse(f);
                    rest.emplace_back(item, std::move(t));
                }
                if (rest.empty()) continue;
                // What the family's files do not allow is said whenever its personal traces are erased.
                for (BrowserItem item : {BrowserItem::History, BrowserItem::FormData})
                    if (!BrowserItemSupported(browser.family, item))
                        r.lines.push_back(L"  " + title + L": " + LeftAloneWhy(browser.family, item) + L".");
                if (busy || IsFileHeldOpen(p.lockFile)) {
                    r.inUse.push_back(title);
                    r.lines.push_back(L"  " + title + L" is in use (the browser is running): its cookies, history, "
                                      L"form data and sessions were left. Close the browser and erase again.");
                    continue;
                }
                for (auto& [item, targets] : rest) {
                    if (targets.files.empty() && targets.foldersToEmpty.empty()) continue;
                    Tally t;
                    std::vector<RemoverItem> files;
                    for (const auto& f : targets.files) files.push_back({f, targets.within});
                    for (const auto& o : remover.Remove(files)) {
                        if (o.Removed()) {
                            ++t.items;
                            t.bytes += static_cast<int64_t>(o.result.size);
                        } else if (o.result.outcome != RemovalOutcome::Vanished) {
                            r.failed.push_back(o.path);
                            ++t.stayed;
                        }
                    }
                    for (const auto& f : targets.foldersToEmpty) EmptyInto(gate, f, t, r);
                    r.lines.push_back(L"  " + title + L": " + BrowserItemName(item) + L": " + TallyText(t));
                    r.removedBytes += t.bytes;
                    r.removedFiles += t.items;
                }
            }
        }
    }
    return r;
}
