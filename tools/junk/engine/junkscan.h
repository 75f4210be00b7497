// The junk cleaner's scan, free of any window: which places are walked in which order, which
// found files are listed (each once), the progress count. It reports through the events below;
// the junk window binds them to its list, status bar and logs, the benchmark to counters.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>
#include "core/pump.h"
#include "scan/TreeScan.h"
#include "tools/junk/engine/junkplaces.h"
#include "tools/junk/engine/junkrules.h"

// What one scan looks for.
struct JunkScanOptions {
    bool tempFolder = false;                  // walk the temporary folder (every file)
    std::wstring tempFolderPath;              // the folder walked then
    std::wstring tempFolderError;             // why the system named none (tempFolderPath empty)
    bool hasFolderRows = false;               // the folder list has rows (checked or not)
    std::vector<std::wstring> folders;        // the checked folder rows (every file)
    std::vector<JunkPlace> places;            // the checked known places (each by its own rule)
    std::vector<std::wstring> masks;          // the checked file types, in row order
    std::wstring drives;                      // the drive letters walked for types and zero length
    bool zeroLength = false;                  // walk the drives for zero-length files
    JunkFilter filter;                        // the rules that leave a found file out
};

// The kinds of walk, for the end-of-walk report.
enum class JunkWalkKind {
    Folder,      // the temporary folder or a folder row: every file
    Place,       // a folder of a known place, by the place's rule
    FileTypes,   // a drive, the checked file types
    ZeroLength,  // a drive, zero-length files
};

// A file that passed every rule.
struct JunkFile {
    std::wstring path;
    DWORD attributes = 0;
    uint64_t size = 0;
    FILETIME lastWrite{};
    std::wstring root;   // the root of the walk that found it (the removal's "within")
};

class JunkScan {
public:
    JunkScan();
    ~JunkScan();
    JunkScan(const JunkScan&) = delete;
    JunkScan& operator=(const JunkScan&) = delete;

    // A file that passed the rules and is not listed yet; it counts as listed from now on.
    std::function<void(const JunkFile&)> OnFileFound;
    // A folder is about to be searched (the window shows it when it next pumps).
    std::function<void(const std::wstring& folder)> OnFolder;
    // A walk has ended (also after a stop); every file it listed was reported before.
    std::function<void(const std::wstring& root, JunkWalkKind kind)> OnWalkDone;
    // A temporary folder or folder row that the removal gate would not empty was not walked
    // (folder is empty when the system named no temporary folder).
    std::function<void(const std::wstring& folder, const std::wstring& why)> OnFolderSkipped;
    // A known place has been searched: what its rule and the other rules listed from it.
    std::function<void(const JunkPlace& place, uint64_t files, uint64_t bytes)> OnPlaceDone;
    // The drives were not walked for the file types although types and drives were checked.
    std::function<void(const std::wstring& why)> OnDrivesSkipped;
    // The progress position after each step (see ProgressMax).
    std::function<void(int position)> OnProgress;
    // Called about every 15 ms during the walks (the window processes its messages there).
    std::function<void()> OnPump;
    // Checked after each pump; true stops the scan as Stop() does.
    std::function<bool()> StopRequested;

    // The number of progress steps of a scan with these options.
    static int ProgressMax(const JunkScanOptions& o);

    // Runs the whole scan: the temporary folder, the folder rows, the known places, the drives for the file types,
    // the drives for zero-length files. Forgets what the previous scan listed. Before every walk
    // the stop flag is checked: once a stop was asked for no further walk starts.
    void Run(const JunkScanOptions& options);
    // Ends the running walk at its next folder; files still being tested are dropped.
    void Stop();
    bool Stopped() const { return stopped_; }
    bool Running() const { return running_; }

    // The root each walk started from, in order.
    const std::vector<std::wstring>& WalkedRoots() const { return walked_; }
    // Whether the latest scan walked a drive (for file types or zero-length files).
    bool DrivesWalked() const { return drivesWalked_; }
    // The listed paths (case ignored) and the root each was found under.
    bool IsListed(const std::wstring& path) const;
    std::wstring RootOf(const std::wstring& path) const;
    DWORD AttributesOf(const std::wstring& path) const;   // as listed
    void Forget(const std::wstring& path);
    void ForgetAll();
    size_t ListedCount() const { return listed_.size(); }

private:
    void Walk(TTreeScanner& scanner, const std::wstring& root, JunkWalkKind kind);
    void WalkFolderForRemoval(const std::wstring& folder);
    void WalkPlace(const JunkPlace& place);
    void Advance();
    void Pump(bool always);
    void FileFound(TTreeScanner& s, bool zero);
    void Offer(const TTreeScanner& s);
    void List(RuleWorker::File& f);
    void TakeTested();

    TTreeScanner ts_, tsZero_;
    JunkFilter filter_;
    RuleWorker tester_;
    struct Listed {
        std::wstring root;
        DWORD attributes;
    };
    std::unordered_map<std::wstring, Listed> listed_;   // by upper-cased path
    std::vector<std::wstring> walked_;
    std::wstring root_;   // of the walk running now
    const JunkPlaceSpot* spot_ = nullptr;   // the place folder walked now
    uint64_t now_ = 0;                      // UTC file time the place rules measure age from
    uint64_t placeFiles_ = 0, placeBytes_ = 0;   // listed from the place searched now
    int position_ = 0;
    PumpThrottle pumpThrottle_;
    bool stopped_ = false, running_ = false, drivesWalked_ = false;
};
