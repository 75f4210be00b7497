// The duplicate finder's search, free of any window: the collecting walk with its folder and
// file rules, and the comparing phase that splits every run of candidates (equal size, or
// equal name) into classes of identical files. Files are read in large buffered chunks and a
// file leaves the comparison at its first differing chunk. Two names of one file (hard links,
// or one folder reached twice) count as one file.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>
#include "scan/TreeScan.h"

inline constexpr const wchar_t* kGroupHeaderCaption = L"---- Duplicate File Group ----";

// How a walk treats its files when the master-drive option is on: the master drive's files are
// collected and their keys remembered; later drives (filtered) keep only files whose key occurs
// on the master drive.
enum class ScanMode { Normal, Master, Filtered };

struct DupeOptions {
    bool requireSize = true;    // equal size and equal content
    bool requireName = false;   // equal file name (case ignored)
    bool requireTime = true;    // equal modification time (2-second resolution, local time)
    bool skipSysbckup = true;
    bool skipDesktopFolders = true;   // folders holding desktop.ini
    bool skipEmptyFiles = true;
    std::vector<std::wstring> excludedFolders;   // a folder whose path contains one (case ignored) is skipped
    std::vector<std::wstring> excludedFiles;     // "*" removed; a full path containing one is skipped
    std::wstring moveFolder;                     // files in it (and below it) are never collected
    std::vector<std::wstring> knownDuplicates;   // full paths never collected (case ignored)
};

// One file of a duplicate group.
struct DupeFile {
    std::wstring path;
    uint64_t size = 0;
    DWORD attributes = 0;
    FILETIME lastWrite{};
};

// A class of identical files (or, without the size requirement, of equally named files).
struct DupeGroup {
    uint64_t size = 0;        // each file's size; what every copy beyond the first would free
    bool byContent = true;    // false: grouped by name only, nothing was read
    std::vector<DupeFile> files;   // two or more distinct files, ordered by path
};

// The packed DOS date and time (local time) of a file time; 0 when it has none.
uint32_t DosFileTime(const FILETIME& ft);

// The identity of a file: volume serial number and file index.
struct FileIdentity {
    uint32_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
};
// False when the file cannot be opened.
bool GetFileIdentity(const std::wstring& path, FileIdentity& id);

// Compares two files in large buffered reads, stopping at the first difference. False also when
// either cannot be read or their sizes differ.
bool FilesEqual(const std::wstring& a, const std::wstring& b);

// The status and log texts of the search.
std::wstring FoundTotalsText(int64_t bytes, int64_t files);        // "... bytes (... megabytes) found in N duplicate files."
std::wstring RecoveredTotalsText(int64_t bytes, int64_t files);    // "Total space recovered: ..."
std::wstring ComparingStatusText(uint64_t size, bool bySize);

class DupeFinder {
public:
    DupeFinder();
    DupeFinder(const DupeFinder&) = delete;
    DupeFinder& operator=(const DupeFinder&) = delete;

    DupeOptions Options;

    // Events.
    // A folder the walk entered: its path (with backslash) and whether its files are skipped.
    std::function<void(const std::wstring& folder, bool skipped)> OnFolder;
    // The comparing phase starts on a run of candidates of one size (or one name).
    std::function<void(uint64_t size, const std::wstring& name)> OnRun;
    // A group of identical files was found; groups come in descending order of size (of name).
    std::function<void(const DupeGroup& group)> OnGroup;
    // Progress of the comparing phase: candidates handled, candidates in all.
    std::function<void(size_t done, size_t total)> OnProgress;
    // Called often enough during long work to keep a window responsive (about every 15 ms).
    std::function<void()> OnPump;
    // Checked at every folder, every candidate and every chunk read; true ends the phase.
    std::function<bool()> StopRequested;

    // Forgets every collected file and the master keys.
    void Clear();
    // Walks one folder or drive root with the given masks (comma text). Answers false when the
    // walk was stopped.
    bool Collect(const std::wstring& root, ScanMode mode, const std::wstring& masks = L"*.*");
    // Splits the collected candidates into groups (handed to OnGroup). Answers false when it was
    // stopped. The collected files are released afterwards either way.
    bool Compare();

    size_t CollectedCount() const { return files_.size(); }
    int64_t DuplicateBytes() const { return duplicateBytes_; }   // copies beyond the first of each group
    int64_t DuplicateCount() const { return duplicateCount_; }   // files beyond the first of each group
    TTreeScanner& Scanner() { return ts_; }

private:
    struct Candidate {
        uint32_t folder;
        uint32_t nameOffset;
        uint32_t nameLength;
        DWORD attributes;
        uint64_t size;
        FILETIME lastWrite;
    };
    struct Member;
    void FolderFound(TTreeScanner& s);
    void FileFound(TTreeScanner& s);
    std::wstring PathOf(const Candidate& c) const;
    std::wstring NameOf(const Candidate& c) const;
    std::wstring KeyOf(uint64_t size, const std::wstring& name) const;
    bool Stopped();
    void Pump();
    bool CompareRun(std::vector<uint32_t>& run);
    bool CompareBySize(std::vector<uint32_t>& run, uint64_t size);
    bool SplitByContent(std::vector<Member>& members, uint64_t size, const std::vector<size_t>& bucket,
                        std::vector<std::vector<size_t>>& classes);
    bool Lockstep(std::vector<Member>& members, std::vector<size_t> cls, uint64_t offset, uint64_t size,
                  std::vector<std::vector<size_t>>& classes);
    void Emit(const std::vector<uint32_t>& cands, uint64_t size, bool byContent);

    TTreeScanner ts_;
    ScanMode mode_ = ScanMode::Normal;
    std::vector<std::wstring> folders_;
    std::unordered_set<std::wstring> seenFolders_;   // upper-cased: a folder reached twice is walked once
    std::vector<wchar_t> names_;
    std::vector<Candidate> files_;
    std::unordered_set<std::wstring> masterKeys_;
    std::unordered_set<std::wstring> known_;          // upper-cased known duplicates
    std::vector<std::wstring> upperExcludedFolders_, plainExcludedFiles_;
    std::wstring upperMoveFolder_;
    bool skipFolder_ = false;
    uint32_t currentFolder_ = 0;
    int64_t duplicateBytes_ = 0, duplicateCount_ = 0;
    size_t done_ = 0, total_ = 0;
    DWORD lastPump_ = 0;
    bool stopped_ = false;
};
