// The duplicate finder's search, free of any window: the collecting walk with its folder and
// file rules, and the comparing phase that splits every run of candidates (equal size, or
// equal name) into classes of identical files. A small file is read whole at its first open
// (kept, or in a long run only hashed and read again when its hash is shared); a longer one is
// read in large buffered chunks and leaves the comparison at its first differing chunk. Paths
// are ordered ordinally with case ignored (cheap, and the same on every machine). Two names of
// one file (hard links, or one folder reached twice, through any drive letter) count as one
// file: files and folders are told apart by their identity (core/fileid.h), never by the text
// of their paths.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "core/fileid.h"
#include "core/pump.h"
#include "core/winhandle.h"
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
    // The Windows folder and the program folders (SystemAndProgramFolders()): the files in them
    // and below them, however reached, are passed over unless skipSystemFolders is off; then
    // they are collected and marked (DupeFile::systemFile).
    std::vector<std::wstring> systemFolders;
    bool skipSystemFolders = true;
};

// One file of a duplicate group.
struct DupeFile {
    std::wstring path;
    uint64_t size = 0;
    DWORD attributes = 0;
    FILETIME lastWrite{};
    bool systemFile = false;   // lies in the Windows folder or a program folder
};

// A class of identical files (or, without the size requirement, of equally named files).
struct DupeGroup {
    uint64_t size = 0;        // each file's size; what every copy beyond the first would free
    bool byContent = true;    // false: grouped by name only, nothing was read
    std::vector<DupeFile> files;   // two or more distinct files, ordered by path
};

// The packed DOS date and time (local time) of a file time; 0 when it has none.
uint32_t DosFileTime(const FILETIME& ft);

// The identity of the file a path reaches: a link is followed, since what matters is the file
// whose content it gives. Nothing when it cannot be opened.
std::optional<FileId> ReachedFileId(const std::wstring& path);

// The Windows folder and the program folders of this machine (both Program Files folders).
std::vector<std::wstring> SystemAndProgramFolders();

// Tells whether a folder lies in one of a set of folders (or is one), by the identity of the
// folder and of every folder above it, so that any spelling of it (another drive letter, a subst
// drive, a mounted folder, a short name) gives the same answer. A folder's file index is asked
// first; its volume only when the index is one of the set's. Answers are remembered per folder
// text.
class FolderSet {
public:
    FolderSet() = default;
    explicit FolderSet(const std::vector<std::wstring>& folders);
    bool Empty() const { return ids_.empty(); }
    // The folder whose file index is `index` may be a member: only then is its volume worth asking.
    bool MayContain(uint64_t index) const { return indexes_.count(index) != 0; }
    bool Contains(const FileId& id) const { return ids_.count(id) != 0; }
    // The folder (with or without its trailing backslash) is in the set or below a member.
    bool HoldsFolder(const std::wstring& folder);
    // The file's folder is in the set or below a member.
    bool HoldsFile(const std::wstring& path);

private:
    std::unordered_set<FileId, FileIdHash> ids_;
    std::unordered_set<uint64_t> indexes_;
    std::unordered_map<std::wstring, bool> known_;   // upper-cased folder with its backslash
};

// Compares two files in large buffered reads, stopping at the first difference. False also when
// either cannot be read or their sizes differ.
bool FilesEqual(const std::wstring& a, const std::wstring& b);

// The status and log texts of the search.
std::wstring FoundTotalsText(int64_t bytes, int64_t files);        // "... bytes (... megabytes) found in N duplicate files."
std::wstring RecoveredTotalsText(int64_t bytes, int64_t files);    // "Total space recovered: ..."
std::wstring ComparingStatusText(uint64_t size, bool bySize);

// How the comparing phase reads each file of a run at its first open (see dupesearch.cpp).
enum class FirstRead { Block, Whole, Hash };

class DupeFinder {
public:
    DupeFinder();
    DupeFinder(const DupeFinder&) = delete;
    DupeFinder& operator=(const DupeFinder&) = delete;

    DupeOptions Options;

    // Events.
    // A folder the walk entered and listed (before its files): its path (with backslash) and
    // whether its files are skipped.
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
        uint64_t index;   // from the folder's listing; 0: not known
    };
    struct Member;
    void FolderFound(TTreeScanner& s);
    void FolderListed(TTreeScanner& s);
    void FileFound(TTreeScanner& s);
    std::wstring PathOf(const Candidate& c) const;
    std::wstring NameOf(const Candidate& c) const;
    std::wstring KeyOf(uint64_t size, const std::wstring& name) const;
    bool Stopped();
    void Pump();
    bool CompareRun(std::vector<uint32_t>& run);
    bool CompareBySize(std::vector<uint32_t>& run, uint64_t size);
    // Runs of equal size whose first blocks are read in one pass (size requirement alone).
    struct Batched {
        std::vector<uint32_t> run;
        uint64_t size;
        size_t consumed;   // candidates passed up to and with this run
    };
    bool CompareBatch(const std::vector<Batched>& batch);
    // `store`, when given, holds what is kept of the first read (the whole file, its first block
    // or nothing but a hash) plus one byte.
    bool LoadMember(uint32_t cand, uint64_t size, FirstRead how, bool keepOpen, Member& m, uint8_t* store = nullptr);
    UniqueHandle OpenCandidate(const Candidate& c);   // through one path buffer
    bool CompareMembers(std::vector<Member>& members, uint64_t size);
    bool SplitByContent(std::vector<Member>& members, uint64_t size, const std::vector<size_t>& bucket,
                        std::vector<std::vector<size_t>>& classes);
    bool Lockstep(std::vector<Member>& members, std::vector<size_t> cls, uint64_t offset, uint64_t size,
                  std::vector<std::vector<size_t>>& classes);
    DupeGroup MakeGroup(const std::vector<uint32_t>& cands, uint64_t size, bool byContent) const;   // files by path
    void Emit(const DupeGroup& g);

    TTreeScanner ts_;
    ScanMode mode_ = ScanMode::Normal;
    // Per folder of the walk: its own file index, the volume its files lie on (asked only when
    // two identities have to be told apart: under some systems the volume costs a request to the
    // volume's manager) and whether it is a system folder.
    struct FolderState {
        uint64_t index = 0;
        uint32_t walk = 0;   // the Collect that reached it
        DWORD volume = 0;
        bool opened = false, volumeAsked = false, volumeKnown = false, system = false;
    };
    // The folders of the walk from its root down to the current one.
    struct WalkLevel {
        std::wstring upper;
        bool system = false, inMove = false;
    };
    // The identity of an opened candidate: its file index at once, its volume when it is needed.
    struct Ident {
        bool known = false;
        uint64_t index = 0;
        bool ownVolume = false;   // a file that is itself a link: its volume was asked in full
        DWORD volume = 0;
    };
    bool VolumeOf(uint32_t folder, DWORD& volume);
    bool InSet(const FolderSet& set, uint32_t folder);
    bool ReadIdent(HANDLE h, const Candidate& c, Ident& id, uint64_t& size, bool indexAlways) const;
    bool SameFile(const Ident& a, uint32_t candA, const Ident& b, uint32_t candB);

    std::vector<std::wstring> folders_;
    std::vector<FolderState> folderStates_;
    std::vector<WalkLevel> chain_;
    std::unordered_multimap<uint64_t, uint32_t> foldersByIndex_;   // a folder reached twice is walked once
    std::unordered_set<std::wstring> seenUnopened_;                // upper-cased: folders that could not be opened
    FolderSet system_;
    FolderSet move_;   // the move-to folder, when it can be opened
    std::vector<wchar_t> names_;
    std::wstring pathBuffer_;
    std::unique_ptr<uint8_t[]> store_;   // the first blocks of one batch
    std::vector<uint8_t> hashBuffer_;     // a small file read whole to be hashed
    size_t storeSize_ = 0;
    std::vector<Candidate> files_;
    std::unordered_set<std::wstring> masterKeys_;
    std::unordered_set<std::wstring> known_;          // upper-cased known duplicates
    std::vector<std::wstring> upperExcludedFolders_, plainExcludedFiles_;
    std::wstring upperMoveFolder_;
    bool skipFolder_ = false, inMoveFolder_ = false;
    uint32_t currentFolder_ = 0;
    uint32_t walks_ = 0;
    int64_t duplicateBytes_ = 0, duplicateCount_ = 0;
    size_t done_ = 0, total_ = 0;
    PumpThrottle pumpThrottle_;
    bool stopped_ = false;
};
