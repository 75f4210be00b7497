// The shortcut repair tool's engine, free of any window: the rule that decides that a shortcut
// is invalid, the scan of folders for such shortcuts, the search of drives for moved targets,
// and the repair and removal of one shortcut with the session's counters.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "core/paths.h"
#include "core/remover.h"
#include "scan/ShellLink.h"

// How plausibly a file of the target's name is the program a broken shortcut pointed at.
enum class CandidateFit {
    Rejected,   // another program's file: not offered
    Weak,       // nothing speaks against it, too little for it: offered for the user to choose
    Strong,     // what the shortcut still knows agrees with it
};

struct TargetCandidate {
    std::wstring path;
    CandidateFit fit = CandidateFit::Rejected;
    int score = 0;   // ranks candidates of one row: higher is likelier
};

// The possible new targets of one shortcut, best first, and the one a repair may apply without
// asking: only a single strong candidate is. Several candidates, or a weak one, wait for the
// user's choice (browsing for the target).
struct TargetChoice {
    std::vector<TargetCandidate> candidates;
    int automatic = -1;
    const TargetCandidate* Automatic() const { return automatic < 0 ? nullptr : &candidates[automatic]; }
    bool NeedsChoice() const { return !candidates.empty() && automatic < 0; }
};

// Orders the candidates (strong before weak, then by score, then in finding order), drops the
// rejected ones and picks the automatic one.
TargetChoice RankCandidates(std::vector<TargetCandidate> found);

// One invalid shortcut, as the result list shows it, with what it still says about its program.
struct LinkRow {
    std::wstring name;          // the shortcut's file name without ".lnk"
    std::wstring target;        // the target as stored (environment strings unexpanded)
    std::wstring location;      // the shortcut file
    std::wstring description;
    std::wstring workingDirectory;
    std::wstring iconLocation;
    // Where the moved target may be now (the moved-target search fills it).
    TargetChoice found;
    bool FolderTarget() const { return !target.empty() && target.back() == L'\\'; }
};

// The version strings of a program file that name it; empty when it has none.
struct ProgramVersionTexts {
    std::wstring productName, companyName, fileDescription;
    bool Empty() const { return productName.empty() && companyName.empty() && fileDescription.empty(); }
};
ProgramVersionTexts ReadProgramVersionTexts(const std::wstring& file);

// File names that many programs share (uninstallers, setup programs, read-me and licence files
// and the like): a file of such a name is taken for the target only when its folder agrees.
bool SharedProgramFileName(const std::wstring& fileName);

// Judges `candidate`, a file of the row's target name, by what the row still knows (the old
// target's folder names and path tail, its working folder, icon file, name and description) and
// by the candidate's version strings.
TargetCandidate JudgeCandidate(const LinkRow& row, const std::wstring& candidate, const ProgramVersionTexts& version);

// What the rule decided about one shortcut file.
enum class LinkVerdict {
    Invalid,        // the target is gone: the shortcut is listed
    Valid,          // the target exists
    InMoveFolder,   // lies in the move-to folder of the removal (put there by an earlier removal)
    Parked,         // lies where the startup manager keeps a disabled StartUp entry
    Unreadable,     // no target could be read
    Removable,      // the target is on a CD-ROM or network drive and those are excluded
    NoPath,         // a drive root, an empty target or a shell object without a path
};

struct LinkRuleOptions {
    bool excludeRemovable = true;   // skip targets on CD-ROM and network drives
    std::wstring moveFolder;        // the removal's move-to folder ("" skips nothing)
    // The program's own parking places: a shortcut there is a disabled startup entry.
    std::vector<std::wstring> parkingFolders{StartupParkingFolder(), CommonStartupParkingFolder()};
    // The drive type of a root ("X:\" or "\\server\share\"); GetDriveTypeW when empty.
    std::function<UINT(const std::wstring& root)> driveType;
};

// True when `file` lies in `folder` or below it (case ignored, whole folder names only).
bool LiesInFolder(const std::wstring& file, const std::wstring& folder);

// The rule on what a shortcut says. `file` is the shortcut file; `info` what was read from it.
LinkVerdict JudgeLink(const std::wstring& file, const TShellLinkInfo& info, const LinkRuleOptions& options);
// The row of an invalid shortcut: the target as stored when it holds environment strings,
// otherwise in its long form.
LinkRow LinkRowOf(const std::wstring& file, const TShellLinkInfo& info);
// Reads the shortcut and applies the rule; an Invalid verdict fills `row`. A shortcut that cannot
// be read is Unreadable. COM must be initialised on the calling thread.
LinkVerdict JudgeShortcut(const std::wstring& file, const LinkRuleOptions& options, LinkRow& row);

// The user's and the common Start Menu folders as the shell names them, with trailing
// backslashes, each once (the common one is left out when the system has none).
std::vector<std::wstring> StartMenuFolders();
// The shell's own folders in and of the Start Menu, as the shell names them now: every Start
// Menu, Programs, StartUp and Administrative Tools folder, the user's and all users'. They are
// never removed as emptied groups.
std::vector<std::wstring> ShellStartMenuFolders();

// The scan of folders for invalid shortcuts ("*.lnk", hidden files and folders included).
class ShortcutScanner {
public:
    LinkRuleOptions Options;
    std::function<void(const LinkRow&)> OnRow;
    std::function<void(const std::wstring& file)> OnAnalyzing;   // before each shortcut is read
    std::function<void(const std::wstring& folder)> OnFolderDone;
    std::function<void()> OnPump;                                // at every folder
    std::function<bool()> StopRequested;                         // true ends the walk

    // Walks the folder and everything below it.
    void ScanFolder(const std::wstring& folder);
    // Shortcuts seen and rows given during the life of the scanner.
    int Examined() const { return examined_; }
    int Found() const { return found_; }

private:
    bool Stop() const { return StopRequested && StopRequested(); }
    UINT DriveType(const std::wstring& root);
    int examined_ = 0, found_ = 0;
    // Drive types asked once per root for the scanner's life (the question is slow under Wine).
    std::vector<std::pair<std::wstring, UINT>> driveTypes_;
};

// The search of drives for moved targets. Every drive is walked once, and every file found is
// looked up (case ignored, by its long name) among the file names of all the rows' targets. A
// row takes every match on the first drive (in order) where any match turns up; the drives
// after it are not searched for that row. Rows whose target has no file-name part find nothing.
class MovedTargetSearch {
public:
    std::function<void(size_t row, const std::wstring& path)> OnMatch;   // in finding order
    std::function<void(const std::wstring& folder)> OnFolderDone;
    std::function<void()> OnPump;                                         // at every folder
    std::function<bool()> StopRequested;

    // The file name looked for: that of the target, expanded and in its long form.
    static std::wstring TargetFileName(const std::wstring& target);

    // Whether a match is taken; one it answers false for is neither reported nor kept, and its
    // row goes on looking on the later roots. Every match is taken when it is empty.
    std::function<bool(size_t row, const std::wstring& path)> Accept;

    // Searches the roots ("C:\", ...) in order for the targets (one per row); answers, per row,
    // the locations found, in finding order. The search ends early once every row has found
    // something or StopRequested answers true.
    std::vector<std::vector<std::wstring>> Search(const std::vector<std::wstring>& targets,
                                                  const std::vector<std::wstring>& roots);
    int FoldersWalked() const { return folders_; }

private:
    bool Stop() const { return StopRequested && StopRequested(); }
    int folders_ = 0;
};

// The shortcut pointed at `newTarget`. A working folder or icon file that lay in (or below) the
// old target's folder and is gone moves along to the same place in the new target's folder when
// that place exists; otherwise the working folder becomes the new target's folder and the icon
// the new target (its first icon). Everything else is kept as it was.
TShellLinkInfo RetargetedLink(const TShellLinkInfo& info, const std::wstring& newTarget);

// The moved-target search with every file found judged against its row (JudgeCandidate): a
// rejected file is dropped, so its row goes on looking on the later roots. `onChange` hears a
// row's choice whenever it gains a candidate. Answers each row's choice.
std::vector<TargetChoice> FindMovedTargets(MovedTargetSearch& search, const std::vector<LinkRow>& rows,
                                           const std::vector<std::wstring>& roots,
                                           const std::function<void(size_t row, const TargetChoice&)>& onChange = {});

// The manual log lines of the tool.
namespace linklog {
inline constexpr const wchar_t* kScanStart = L"  Scan for invalid shortcuts.";
inline constexpr const wchar_t* kMovedSearch = L"  Scanning for moved targets.";
inline constexpr const wchar_t* kFixed = L"  Shortcut fixed: ";
inline constexpr const wchar_t* kRecycling = L"  Moving to recycle bin: ";
inline constexpr const wchar_t* kDeleting = L"  Permanently deleting: ";
inline constexpr const wchar_t* kRelocating = L"  Relocating ";
inline constexpr const wchar_t* kGroupRemoved = L"  Removing empty Start Menu group: ";
std::wstring ScanComplete(int rows);   // "  Scan complete. N invalid shortcut(s) found."
}  // namespace linklog

// The repair and removal of shortcuts, with the counters of one window session. Lines for the
// manual log go to OnLog (the window writes them when its log is on).
class ShortcutSession {
public:
    int32_t FixedCount = 0;     // shortcuts repaired
    int32_t RemovedCount = 0;   // shortcuts really removed (recycled, deleted or moved away)
    int64_t RemovedBytes = 0;   // their summed sizes
    std::function<void(const std::wstring& line)> OnLog;

    // Points the shortcut at newTarget (RetargetedLink), keeping every other property. Counted
    // and logged only when the shortcut was written; false with the reason otherwise.
    bool Fix(const std::wstring& location, const std::wstring& newTarget, std::wstring& error);

    // Removes the shortcut with the remover's method and move-to folder. Logged with the line
    // of what really happened (a shortcut that stays, with the gate's reason); counted (with the
    // size the file had) and answered true only when the file is really gone from its place. A
    // move into a folder that does not exist moves nothing (unless the remover creates folders);
    // `error` says why a shortcut stays.
    bool Remove(Remover& remover, const std::wstring& location, std::wstring& error);

    // Removes the folder `group` when it is an empty Start Menu group: it must lie strictly
    // below one of `startMenus` (never one of them, never elsewhere), hold nothing at all and be
    // none of the shell's own folders (ShellStartMenuFolders, compared by identity). Logged when
    // removed. Answers whether it was removed; `error` says why a removal failed.
    bool RemoveEmptyGroup(const std::wstring& group, const std::vector<std::wstring>& startMenus,
                          std::wstring& error);

    // The totals of the session's close block.
    std::vector<std::wstring> CloseTotals() const;
    // Adds the counters to the statistics "ShortFixed", "ShortRemoved" and "ShortBytes".
    void AddToStatistics() const;

private:
    void Log(const std::wstring& line) {
        if (OnLog) OnLog(line);
    }
};

// The size of a file as its directory entry gives it; 0 when there is none.
int64_t LinkFileSize(const std::wstring& path);
