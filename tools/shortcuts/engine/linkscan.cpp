#include "tools/shortcuts/engine/linkscan.h"
#include "core/text.h"
#include <shlobj.h>
#include <knownfolders.h>
#include <algorithm>
#include <unordered_map>
#include "core/removal.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/fileid.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/winhandle.h"
#include "scan/Fexetype.h"
#include "scan/TreeScan.h"

namespace {

bool PathExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

void UpperName(const wchar_t* name, std::wstring& out) {
    out.assign(name);
    UpperCaseInPlace(out);
}

std::wstring StripLnk(const std::wstring& fileName) {
    if (fileName.size() > 4 && SameText(fileName.substr(fileName.size() - 4), L".lnk"))
        return fileName.substr(0, fileName.size() - 4);
    return fileName;
}

// A drive root such as "C:\" or "C:", or the share root "\\server\share\".
bool IsDriveRoot(const std::wstring& path) {
    if (path.size() == 3) return true;
    std::wstring root = DriveRootOf(path);
    return !root.empty() && (path == root || path + L"\\" == root);
}

std::wstring ShellFolder(int csidl) {
    std::wstring folder = ShellFolderPath(csidl);
    return folder.empty() ? folder : IncludeTrailingBackslash(folder);
}

}  // namespace

// --- the rule -----------------------------------------------------------------------------------

bool LiesInFolder(const std::wstring& file, const std::wstring& folder) {
    std::wstring f = Trim(folder);
    while (f.size() > 3 && f.back() == L'\\') f.pop_back();
    if (f.empty()) return false;
    return IsPathInside(file, f);
}

// Where the shortcut file lies decides before anything is read from it.
static bool PassedOverByPlace(const std::wstring& file, const LinkRuleOptions& options, LinkVerdict& verdict) {
    if (LiesInFolder(file, options.moveFolder)) {
        verdict = LinkVerdict::InMoveFolder;
        return true;
    }
    for (const auto& f : options.parkingFolders)
        if (LiesInFolder(file, f)) {
            verdict = LinkVerdict::Parked;
            return true;
        }
    return false;
}

LinkVerdict JudgeLink(const std::wstring& file, const TShellLinkInfo& info, const LinkRuleOptions& options) {
    LinkVerdict placed;
    if (PassedOverByPlace(file, options, placed)) return placed;
    std::wstring target = Trim(info.PathName);
    if (target.empty()) return LinkVerdict::NoPath;   // also every shell object without a path
    std::wstring expanded = ExpandEnvironment(target);
    if (options.excludeRemovable) {
        std::wstring root = DriveRootOf(expanded);
        if (!root.empty()) {
            UINT type = options.driveType ? options.driveType(root) : ::GetDriveTypeW(root.c_str());
            if (type == DRIVE_CDROM || type == DRIVE_REMOTE) return LinkVerdict::Removable;
        }
    }
    if (IsDriveRoot(target) || IsDriveRoot(expanded)) return LinkVerdict::NoPath;
    if (PathExists(expanded)) return LinkVerdict::Valid;
    return LinkVerdict::Invalid;
}

LinkVerdict JudgeShortcut(const std::wstring& file, const LinkRuleOptions& options, LinkRow& row) {
    LinkVerdict placed;
    if (PassedOverByPlace(file, options, placed)) return placed;
    TShellLinkInfo info;
    try {
        info = ReadShellLink(file);
    } catch (const KesError&) {
        return LinkVerdict::Unreadable;
    }
    LinkVerdict v = JudgeLink(file, info, options);
    if (v == LinkVerdict::Invalid) row = LinkRowOf(file, info);
    return v;
}

LinkRow LinkRowOf(const std::wstring& file, const TShellLinkInfo& info) {
    LinkRow row;
    row.name = StripLnk(ExtractFileName(file));
    // Environment strings stay as stored; any other path is shown in its long form.
    row.target = info.PathName.find(L'%') != std::wstring::npos ? info.PathName : LongTargetPath(info.PathName);
    row.location = file;
    row.description = info.Description;
    row.workingDirectory = info.WorkingDirectory;
    row.iconLocation = info.IconLocation;
    return row;
}

std::vector<std::wstring> StartMenuFolders() {
    std::vector<std::wstring> out;
    for (int csidl : {CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU}) {
        std::wstring f = ShellFolder(csidl);
        if (f.empty()) continue;
        bool seen = false;
        for (const auto& o : out) seen = seen || SameText(o, f);
        if (!seen) out.push_back(f);
    }
    return out;
}

std::vector<std::wstring> ShellStartMenuFolders() {
    std::vector<std::wstring> out;
    auto add = [&out](const std::wstring& f) {
        if (f.empty()) return;
        for (const auto& o : out)
            if (SameText(o, f)) return;
        out.push_back(f);
    };
    for (int csidl : {CSIDL_STARTMENU, CSIDL_PROGRAMS, CSIDL_STARTUP, CSIDL_ALTSTARTUP, CSIDL_ADMINTOOLS,
                      CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTUP, CSIDL_COMMON_ALTSTARTUP,
                      CSIDL_COMMON_ADMINTOOLS})
        add(ShellFolder(csidl));
    // Folders the shell knows beyond the old list.
    for (const KNOWNFOLDERID* id : {&FOLDERID_StartMenuAllPrograms, &FOLDERID_ApplicationShortcuts}) {
        PWSTR path = nullptr;
        if (SUCCEEDED(::SHGetKnownFolderPath(*id, 0, nullptr, &path)) && path) add(IncludeTrailingBackslash(path));
        ::CoTaskMemFree(path);
    }
    return out;
}

// --- the scan ------------------------------------------------------------------------------------

UINT ShortcutScanner::DriveType(const std::wstring& root) {
    for (const auto& d : driveTypes_)
        if (SameText(d.first, root)) return d.second;
    UINT type = Options.driveType ? Options.driveType(root) : ::GetDriveTypeW(root.c_str());
    driveTypes_.emplace_back(root, type);
    return type;
}

void ShortcutScanner::ScanFolder(const std::wstring& folder) {
    if (Stop()) return;
    LinkRuleOptions options = Options;
    options.driveType = [this](const std::wstring& root) { return DriveType(root); };
    TTreeScanner ts;
    ts.FindHiddenFiles = true;
    ts.FindHiddenFolders = true;
    ts.SetFileMask(L"*.lnk");
    ts.InitialDirectory = folder;
    ts.OnPumpMessages = [this, &ts] {
        if (OnPump) OnPump();
        if (Stop()) ts.KeepScanning = false;
    };
    ts.OnDirectoryDone = [this](TTreeScanner& s) {
        if (OnFolderDone) OnFolderDone(s.FileFound());
    };
    ts.OnFileFound = [this, &options](TTreeScanner& s) {
        if (Stop()) {
            s.KeepScanning = false;
            return;
        }
        const std::wstring file = s.FileFound();
        ++examined_;
        if (OnAnalyzing) OnAnalyzing(file);
        LinkRow row;
        if (JudgeShortcut(file, options, row) != LinkVerdict::Invalid) return;
        ++found_;
        if (OnRow) OnRow(row);
    };
    ts.Scan();
}

// --- the moved-target search -------------------------------------------------------------------

std::wstring MovedTargetSearch::TargetFileName(const std::wstring& target) {
    std::wstring expanded = ExpandEnvironment(Trim(target));
    if (expanded.empty() || expanded.back() == L'\\' || expanded.back() == L'/') return L"";
    return ExtractFileName(LongTargetPath(expanded));
}

std::vector<std::vector<std::wstring>> MovedTargetSearch::Search(const std::vector<std::wstring>& targets,
                                                                 const std::vector<std::wstring>& roots) {
    std::vector<std::vector<std::wstring>> found(targets.size());
    // Every row's target name, upper-cased, to the rows looking for it.
    std::unordered_map<std::wstring, std::vector<size_t>> wanted;
    for (size_t i = 0; i < targets.size(); ++i) {
        std::wstring name;
        UpperName(TargetFileName(targets[i]).c_str(), name);
        if (!name.empty()) wanted[name].push_back(i);
    }
    struct Match {
        std::wstring name;
        const std::vector<size_t>* rows;
    };
    std::wstring upper;
    auto less = [](const std::wstring& a, const std::wstring& b) { return CompareTextLocale(a, b) < 0; };

    // Depth first in the scanner's order: the files of a folder sorted, then its subfolders sorted.
    std::function<void(const std::wstring&)> walk = [&](const std::wstring& folder) {
        if (OnPump) OnPump();
        if (Stop()) return;
        ++folders_;
        std::vector<std::wstring> subs;
        std::vector<Match> matches;
        {
            WIN32_FIND_DATAW fd;
            FindHandle h(::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                            nullptr, FIND_FIRST_EX_LARGE_FETCH));
            if (h.valid()) {
                do {
                    const DWORD a = fd.dwFileAttributes;
                    if (a & FILE_ATTRIBUTE_DIRECTORY) {
                        if (IsDotEntry(fd.cFileName)) continue;
                        // System folders and links out of the tree are not entered (as the scanner does).
                        if (a & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
                        subs.emplace_back(fd.cFileName);
                        continue;
                    }
                    if (a & 0x8) continue;   // volume label
                    UpperName(fd.cFileName, upper);
                    auto it = wanted.find(upper);
                    if (it != wanted.end()) matches.push_back({fd.cFileName, &it->second});
                } while (::FindNextFileW(h.get(), &fd));
            }
        }
        if (matches.size() > 1)
            std::stable_sort(matches.begin(), matches.end(), [&](const Match& a, const Match& b) { return less(a.name, b.name); });
        for (const Match& m : matches) {
            std::wstring path = folder + m.name;
            for (size_t row : *m.rows) {
                if (Accept && !Accept(row, path)) continue;
                found[row].push_back(path);
                if (OnMatch) OnMatch(row, path);
            }
        }
        if (subs.size() > 1) std::stable_sort(subs.begin(), subs.end(), less);
        for (const auto& s : subs) {
            if (Stop()) return;
            walk(folder + s + L"\\");
        }
        if (OnFolderDone) OnFolderDone(folder);
    };

    for (const auto& r : roots) {
        if (wanted.empty() || Stop()) break;
        walk(IncludeTrailingBackslash(r));
        // A row found on this drive is not looked for on the next ones.
        for (auto it = wanted.begin(); it != wanted.end();) {
            auto& rows = it->second;
            rows.erase(std::remove_if(rows.begin(), rows.end(), [&](size_t row) { return !found[row].empty(); }),
                       rows.end());
            it = rows.empty() ? wanted.erase(it) : std::next(it);
        }
    }
    return found;
}

// --- judging what the search found -------------------------------------------------------------

namespace {

// Words that say nothing about which program a name belongs to.
bool GenericWord(const std::wstring& upper) {
    static const wchar_t* const words[] = {
        L"UNINSTALL", L"UNINSTALLER", L"UNINST", L"SETUP", L"INSTALL", L"INSTALLER", L"README", L"READ",
        L"LICENSE", L"LICENCE", L"HELP", L"PROGRAM", L"PROGRAMS", L"FILES", L"FILE", L"THE", L"AND", L"FOR",
        L"APP", L"APPS", L"APPLICATION", L"APPLICATIONS", L"TOOL", L"TOOLS", L"UTILITIES", L"UPDATE", L"UPDATER",
        L"MANUAL", L"DOCUMENTATION", L"DOCS", L"VERSION", L"INC", L"LTD", L"LLC", L"GMBH", L"CORP",
        L"CORPORATION", L"COMPANY", L"SOFTWARE", L"SYSTEMS", L"EXE", L"COMMON", L"BIN", L"X86", L"X64",
        L"WIN32", L"WIN64", L"WINDOWS", L"SYSTEM", L"SYSTEM32", L"SYSWOW64", L"GAMES", L"USERS", L"APPDATA",
        L"LOCAL", L"ROAMING", L"PROGRAMDATA", L"TEMP", L"TMP", L"DATA", L"START", L"MENU", L"SHORTCUT",
        L"LAUNCHER", L"LAUNCH", L"SERVICE", L"LIBRARY"};
    for (const wchar_t* w : words)
        if (upper == w) return true;
    return false;
}

// The words of a text that can tell programs apart (upper case, letters and digits, three or
// more characters), and all of them run together: "Old Game" and "OldGame" give "OLDGAME".
struct NameKey {
    std::vector<std::wstring> words;
    std::wstring joined;
    bool Empty() const { return joined.empty(); }
};

NameKey KeyOf(const std::wstring& text) {
    NameKey k;
    std::wstring word;
    auto flush = [&] {
        if (word.size() >= 3) {
            UpperCaseInPlace(word);
            if (!GenericWord(word)) {
                k.joined += word;
                k.words.push_back(word);
            }
        }
        word.clear();
    };
    std::vector<WORD> types(text.size());
    if (!text.empty()) ::GetStringTypeW(CT_CTYPE1, text.c_str(), static_cast<int>(text.size()), types.data());
    for (size_t i = 0; i < text.size(); ++i) {
        if (types[i] & (C1_ALPHA | C1_DIGIT)) word += text[i];
        else flush();
    }
    flush();
    return k;
}

// Two names agree when their telling words run together are the same, one holds the other
// ("Office" and "Office 2"), or they share a telling word of four or more characters ("Text
// editor" and "Editor Pro").
bool Agree(const NameKey& a, const NameKey& b) {
    if (a.Empty() || b.Empty()) return false;
    if (a.joined == b.joined) return true;
    if (a.joined.size() >= 4 && b.joined.size() >= 4 &&
        (a.joined.find(b.joined) != std::wstring::npos || b.joined.find(a.joined) != std::wstring::npos))
        return true;
    for (const auto& w : a.words)
        if (w.size() >= 4 && std::find(b.words.begin(), b.words.end(), w) != b.words.end()) return true;
    return false;
}

bool AgreesWithAny(const NameKey& a, const std::vector<NameKey>& others) {
    for (const auto& o : others)
        if (Agree(a, o)) return true;
    return false;
}

// The folder names of a path above its last part, nearest first.
std::vector<std::wstring> FolderNames(const std::wstring& path) {
    std::vector<std::wstring> names;
    std::wstring folder = ExcludeTrailingBackslash(ExtractFilePath(path));
    while (folder.size() > 3 || (folder.size() > 2 && folder[1] != L':')) {
        std::wstring name = ExtractFileName(folder);
        if (name.empty() || name.size() == folder.size()) break;
        names.push_back(name);
        folder = ExcludeTrailingBackslash(ExtractFilePath(folder));
    }
    return names;
}

// The nearest telling folder name of a path ("C:\Program Files\Unzipper\bin\x.exe": Unzipper).
NameKey NearestTellingFolder(const std::wstring& path) {
    for (const auto& name : FolderNames(path)) {
        NameKey k = KeyOf(name);
        if (!k.Empty()) return k;
    }
    return {};
}

// The part of `path` below `folder` ("" for the folder itself); false when it lies elsewhere.
bool PlaceBelow(const std::wstring& path, const std::wstring& folder, std::wstring& rest) {
    std::wstring p = ExcludeTrailingBackslash(path), f = ExcludeTrailingBackslash(folder);
    if (f.empty()) return false;
    if (SameText(p, f)) {
        rest.clear();
        return true;
    }
    if (!IsPathInside(p, f)) return false;
    rest = p.substr(f.size() + 1);
    return true;
}

}  // namespace

ProgramVersionTexts ReadProgramVersionTexts(const std::wstring& file) {
    ProgramVersionTexts v;
    v.productName = Trim(FileVersionString(file, L"ProductName"));
    v.companyName = Trim(FileVersionString(file, L"CompanyName"));
    v.fileDescription = Trim(FileVersionString(file, L"FileDescription"));
    return v;
}

bool SharedProgramFileName(const std::wstring& fileName) {
    static const wchar_t* const masks[] = {
        L"uninst*.exe", L"unins???.exe", L"unwise*.exe", L"setup.exe", L"install.exe", L"installer.exe",
        L"update.exe", L"updater.exe", L"launcher.exe", L"autorun.exe", L"autorun.inf", L"readme", L"readme.*",
        L"read me.*", L"license", L"license.*", L"licence.*", L"eula.*", L"changes.*", L"changelog.*",
        L"history.*", L"whatsnew.*", L"help.*"};
    for (const wchar_t* m : masks)
        if (MatchFileMask(fileName, m)) return true;
    return false;
}

TargetCandidate JudgeCandidate(const LinkRow& row, const std::wstring& candidate, const ProgramVersionTexts& version) {
    TargetCandidate c;
    c.path = candidate;
    const std::wstring oldTarget = LongTargetPath(ExpandEnvironment(Trim(row.target)));
    const std::wstring oldFolder = ExtractFilePath(oldTarget);
    const std::wstring newFolder = ExtractFilePath(candidate);

    // The folders the shortcut still names: the old target's, and its working folder's and icon
    // file's when they lay elsewhere.
    std::vector<NameKey> knownFolders;
    if (NameKey k = NearestTellingFolder(oldTarget); !k.Empty()) knownFolders.push_back(k);
    const std::wstring working = ExpandEnvironment(Trim(row.workingDirectory));
    const std::wstring icon = ExpandEnvironment(Trim(row.iconLocation));
    std::wstring rest;
    if (!working.empty() && !PlaceBelow(working, oldFolder, rest))
        if (NameKey k = NearestTellingFolder(IncludeTrailingBackslash(working)); !k.Empty()) knownFolders.push_back(k);
    if (!icon.empty() && !PlaceBelow(icon, oldFolder, rest))
        if (NameKey k = NearestTellingFolder(icon); !k.Empty()) knownFolders.push_back(k);

    // The candidate's folders, up to three above it, that tell something.
    std::vector<NameKey> candidateFolders;
    std::vector<std::wstring> newNames = FolderNames(candidate);
    for (size_t i = 0; i < newNames.size() && i < 3; ++i)
        if (NameKey k = KeyOf(newNames[i]); !k.Empty()) candidateFolders.push_back(k);

    bool folderAgrees = false;
    for (const auto& k : knownFolders) folderAgrees = folderAgrees || AgreesWithAny(k, candidateFolders);

    // What lay in the old folder below it and still lies at the same place in the new one.
    int siblings = 0;
    std::wstring targetName = ExtractFileName(oldTarget);
    if (PlaceBelow(icon, oldFolder, rest) && !rest.empty() && !SameText(rest, targetName) &&
        FileExists(newFolder + rest))
        ++siblings;
    if (PlaceBelow(working, oldFolder, rest) && !rest.empty() && DirectoryExists(newFolder + rest)) ++siblings;
    folderAgrees = folderAgrees || siblings > 0;

    // The path tail: equal folder names from the file upwards.
    int tail = 0;
    std::vector<std::wstring> oldNames = FolderNames(oldTarget);
    while (tail < static_cast<int>(oldNames.size()) && tail < static_cast<int>(newNames.size()) &&
           SameText(oldNames[tail], newNames[tail]))
        ++tail;

    // The shortcut's own words: its name and description.
    std::vector<NameKey> ownWords;
    for (const auto* text : {&row.name, &row.description})
        if (NameKey k = KeyOf(*text); !k.Empty()) ownWords.push_back(k);
    bool nameAgrees = false;
    for (const auto& k : ownWords) nameAgrees = nameAgrees || AgreesWithAny(k, candidateFolders);

    // The candidate's version strings against all the shortcut knows.
    std::vector<NameKey> knowledge = ownWords;
    knowledge.insert(knowledge.end(), knownFolders.begin(), knownFolders.end());
    bool versionAgrees = false;
    for (const auto* text : {&version.productName, &version.companyName, &version.fileDescription})
        versionAgrees = versionAgrees || AgreesWithAny(KeyOf(*text), knowledge);
    bool versionDisagrees = !versionAgrees && (!KeyOf(version.productName).Empty() ||
                                               !KeyOf(version.fileDescription).Empty());

    c.score = (folderAgrees ? 8 : 0) + 4 * siblings + 2 * tail + (versionAgrees ? 6 : 0) + (nameAgrees ? 3 : 0) -
              (versionDisagrees ? 4 : 0);
    if (SharedProgramFileName(ExtractFileName(candidate))) {
        // Many programs have a file of this name: only its folder can tell.
        c.fit = folderAgrees ? CandidateFit::Strong
                : (nameAgrees || versionAgrees) ? CandidateFit::Weak
                                                : CandidateFit::Rejected;
    } else if (folderAgrees || versionAgrees || (nameAgrees && !versionDisagrees)) {
        c.fit = CandidateFit::Strong;
    } else {
        // Its version strings name another program (rejected), the clues disagree, or nothing is
        // known either way.
        c.fit = versionDisagrees && !nameAgrees ? CandidateFit::Rejected : CandidateFit::Weak;
    }
    return c;
}

TargetChoice RankCandidates(std::vector<TargetCandidate> found) {
    TargetChoice choice;
    for (auto& c : found)
        if (c.fit != CandidateFit::Rejected) choice.candidates.push_back(std::move(c));
    std::stable_sort(choice.candidates.begin(), choice.candidates.end(),
                     [](const TargetCandidate& a, const TargetCandidate& b) {
                         if (a.fit != b.fit) return a.fit > b.fit;
                         return a.score > b.score;
                     });
    if (choice.candidates.size() == 1 && choice.candidates[0].fit == CandidateFit::Strong) choice.automatic = 0;
    return choice;
}

std::vector<TargetChoice> FindMovedTargets(MovedTargetSearch& search, const std::vector<LinkRow>& rows,
                                           const std::vector<std::wstring>& roots,
                                           const std::function<void(size_t row, const TargetChoice&)>& onChange) {
    std::vector<std::vector<TargetCandidate>> judged(rows.size());
    std::vector<TargetChoice> choices(rows.size());
    search.Accept = [&](size_t row, const std::wstring& path) {
        TargetCandidate c = JudgeCandidate(rows[row], path, ReadProgramVersionTexts(path));
        if (c.fit == CandidateFit::Rejected) return false;
        judged[row].push_back(std::move(c));
        choices[row] = RankCandidates(judged[row]);
        if (onChange) onChange(row, choices[row]);
        return true;
    };
    std::vector<std::wstring> targets;
    for (const auto& r : rows) targets.push_back(r.target);
    try {
        search.Search(targets, roots);
    } catch (...) {
        search.Accept = nullptr;
        throw;
    }
    search.Accept = nullptr;
    return choices;
}

// --- repair and removal ------------------------------------------------------------------------

std::wstring linklog::ScanComplete(int rows) {
    return L"  Scan complete. " + std::to_wstring(rows) + L" invalid shortcut(s) found.";
}

int64_t LinkFileSize(const std::wstring& path) {
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileW(path.c_str(), &fd));
    if (!h.valid()) return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
}

TShellLinkInfo RetargetedLink(const TShellLinkInfo& info, const std::wstring& newTarget) {
    TShellLinkInfo out = info;
    out.PathName = newTarget;
    const std::wstring oldFolder = ExtractFilePath(LongTargetPath(ExpandEnvironment(Trim(info.PathName))));
    const std::wstring newFolder = ExtractFilePath(newTarget);
    if (oldFolder.empty() || newFolder.empty()) return out;
    std::wstring rest;
    const std::wstring working = ExpandEnvironment(Trim(info.WorkingDirectory));
    if (!working.empty() && !DirectoryExists(working) && PlaceBelow(working, oldFolder, rest)) {
        std::wstring moved = newFolder + rest;
        if (rest.empty() || !DirectoryExists(moved)) moved = newFolder;
        out.WorkingDirectory = moved.size() > 3 ? ExcludeTrailingBackslash(moved) : moved;
    }
    const std::wstring icon = ExpandEnvironment(Trim(info.IconLocation));
    if (!icon.empty() && !PathExists(icon) && PlaceBelow(icon, oldFolder, rest)) {
        if (!rest.empty() && FileExists(newFolder + rest)) {
            out.IconLocation = newFolder + rest;
        } else {
            out.IconLocation = newTarget;
            out.IconIndex = 0;
        }
    }
    return out;
}

bool ShortcutSession::Fix(const std::wstring& location, const std::wstring& newTarget, std::wstring& error) {
    try {
        WriteShellLink(location, RetargetedLink(ReadShellLink(location), newTarget));
    } catch (const KesError& e) {
        error = e.message();
        return false;
    }
    ++FixedCount;
    Log(linklog::kFixed + location);
    return true;
}

bool ShortcutSession::Remove(Remover& remover, const std::wstring& location, std::wstring& error) {
    const std::wstring folder = Trim(remover.MoveFolder);
    if (remover.Method == RemovalMethod::Move && (folder.empty() || (!remover.MakeFolder && !DirectoryExists(folder)))) {
        error = L"The folder \"" + folder + L"\" to move shortcuts to does not exist; \"" + location +
                L"\" was not moved.";
        return false;
    }
    remover.MoveFolder = folder;
    remover.MovedLine = [](const std::wstring& path, const std::wstring& to) {
        return linklog::kRelocating + path + L" to " + to;
    };
    RemoverOutcome o = remover.Remove(location);
    Log(remover.LogLine(o));
    if (!o.Removed()) {
        error = L"\"" + location + L"\" could not be removed: " + RemovalWhy(o.result) + L".";
        return false;
    }
    ++RemovedCount;
    RemovedBytes += static_cast<int64_t>(o.result.size);
    return true;
}

bool ShortcutSession::RemoveEmptyGroup(const std::wstring& group, const std::vector<std::wstring>& startMenus,
                                       std::wstring& error) {
    std::wstring folder = IncludeTrailingBackslash(group);
    if (!IsPlainAbsolutePath(folder)) return false;
    bool below = false;
    for (const auto& m : startMenus) below = below || (!m.empty() && IsPathInside(folder, m));
    if (!below) return false;
    if (!DirectoryExists(folder)) return false;
    {
        // Really empty: nothing but "." and "..", hidden and system entries included.
        WIN32_FIND_DATAW fd;
        FindHandle h(::FindFirstFileW((folder + L"*").c_str(), &fd));
        if (!h.valid()) return false;
        do {
            if (!IsDotEntry(fd.cFileName)) return false;
        } while (::FindNextFileW(h.get(), &fd));
    }
    // The shell's own folders stay, whatever name reached them.
    if (std::optional<FileId> id = FileIdOf(folder)) {
        for (const auto& shell : ShellStartMenuFolders())
            if (FileIdOf(shell) == id) return false;
    } else {
        return false;
    }
    // Through the gate: never a protected folder, and only inside the Start Menu it lies in.
    std::wstring within;
    for (const auto& m : startMenus)
        if (!m.empty() && IsPathInside(folder, m)) within = m;
    RemovalResult r = RemovalGate().RemoveEmptyFolder(ExcludeTrailingBackslash(folder), within);
    if (r.outcome != RemovalOutcome::Deleted) {
        error = L"The empty Start Menu group \"" + ExcludeTrailingBackslash(folder) + L"\" could not be removed: " +
                r.reason;
        return false;
    }
    Log(linklog::kGroupRemoved + ExcludeTrailingBackslash(folder));
    return true;
}

std::vector<std::wstring> ShortcutSession::CloseTotals() const {
    return {L"NUMBER OF SHORTCUTS FIXED: " + std::to_wstring(FixedCount),
            L"NUMBER OF SHORTCUTS REMOVED: " + std::to_wstring(RemovedCount), TotalSpaceLine(RemovedBytes)};
}

void ShortcutSession::AddToStatistics() const {
    AddToCounter(L"ShortFixed", FixedCount);
    AddToCounter(L"ShortRemoved", RemovedCount);
    AddToCounter(L"ShortBytes", RemovedBytes);
}
