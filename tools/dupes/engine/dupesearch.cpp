#include "tools/dupes/engine/dupesearch.h"
#include <shlobj.h>
#include "core/text.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include "core/common.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/winhandle.h"

namespace {

constexpr size_t kHeadBytes = 4096;         // read of every candidate: identity and first block
constexpr uint64_t kWholeBytes = 64u << 10;  // a file up to this size is read whole at its first open
constexpr uint64_t kWholeRunBytes = 16u << 20;   // and kept, while its run's files together stay within this
constexpr size_t kMaxOpen = 64;             // files compared side by side
constexpr size_t kSplitDirect = 16;         // files of one size split without sorting
constexpr size_t kMaxKept = 4096;           // files of one size kept open from their first block on
constexpr uint64_t kBatchBytes = 16u << 20; // first blocks read together in the walk's order
constexpr size_t kChunkBudget = 32u << 20;  // all chunk buffers of one comparison together
constexpr size_t kMinChunk = 64u << 10, kMaxChunk = 4u << 20;

// How each file of a run is read at its first open. A small file is read whole, so that its
// comparison needs nothing more of the system: kept, while the run's files together stay
// within a budget (and always up to one block), else only a hash of it is kept and the files
// whose hashes agree are read again to be compared. A longer file: its first block.
FirstRead FirstReadOf(size_t runSize, uint64_t size) {
    if (size > kWholeBytes) return FirstRead::Block;
    return size <= kHeadBytes || size * runSize <= kWholeRunBytes ? FirstRead::Whole : FirstRead::Hash;
}

// What of a file is kept from its first read.
size_t KeptBytes(FirstRead how, uint64_t size) {
    return how == FirstRead::Whole ? static_cast<size_t>(size)
         : how == FirstRead::Hash  ? 0
                                   : static_cast<size_t>(std::min<uint64_t>(size, kHeadBytes));
}

// A file whose first block leaves more to read stays open for the rest of its comparison: one
// open per file, unless the run is too long to hold open at once.
bool KeepOpen(size_t runSize, uint64_t size) {
    return runSize <= kMaxKept && FirstReadOf(runSize, size) == FirstRead::Block;
}

UniqueHandle OpenForReading(const std::wstring& path) {
    return UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Reads exactly n bytes (fewer only at the end of the file); false on a read error.
bool ReadFull(HANDLE h, uint8_t* buf, size_t n, size_t& got) {
    got = 0;
    while (got < n) {
        DWORD want = static_cast<DWORD>(std::min<size_t>(n - got, 1u << 30)), read = 0;
        if (!::ReadFile(h, buf + got, want, &read, nullptr)) return false;
        if (read == 0) break;
        got += read;
    }
    return true;
}

// Reads n bytes. With `atEnd` the file must end right after them: one byte more is asked for
// (`buf` holds n + 1), and a file that has grown since the walk gives it. A disk file's read
// comes back short only at the file's end. False on a read error or when fewer or more came.
bool ReadExactly(HANDLE h, uint8_t* buf, size_t n, bool atEnd) {
    const size_t want = n + (atEnd ? 1 : 0);
    DWORD read = 0;
    if (!::ReadFile(h, buf, static_cast<DWORD>(std::min<size_t>(want, 1u << 30)), &read, nullptr)) return false;
    size_t got = read;
    if (got < n) {
        size_t more = 0;
        if (!ReadFull(h, buf + got, want - got, more)) return false;
        got += more;
    }
    return got == n;
}

// The folder that holds a folder ("X:\\a\\" for "X:\\a\\b\\"); empty for a root.
std::wstring ParentFolder(const std::wstring& folder) {
    std::wstring f = folder;
    while (!f.empty() && f.back() == L'\\') f.pop_back();
    size_t pos = f.find_last_of(L'\\');
    if (pos == std::wstring::npos || pos < 2) return std::wstring();
    return f.substr(0, pos + 1);
}

// A folder opened for its identity (a link given as a walk's root is followed, as the walk
// follows it).
UniqueHandle OpenFolder(const std::wstring& folder) {
    return UniqueHandle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// A hash of a whole small file, eight bytes a step: files it tells apart differ; files it does
// not are compared byte by byte.
uint64_t HashContent(const uint8_t* p, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h ^ (h >> 32);
}

uint64_t HashBytes(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

uint32_t DosFileTime(const FILETIME& ft) {
    FILETIME local;
    WORD date = 0, time = 0;
    if (!::FileTimeToLocalFileTime(&ft, &local) || !::FileTimeToDosDateTime(&local, &date, &time)) return 0;
    return (static_cast<uint32_t>(date) << 16) | time;
}

std::optional<FileId> ReachedFileId(const std::wstring& path) {
    UniqueHandle h = OpenForReading(path);
    if (!h) return std::nullopt;
    if (auto info = QueryHandle(h.get())) return info->id;
    return std::nullopt;
}

std::vector<std::wstring> SystemAndProgramFolders() {
    std::vector<std::wstring> out;
    auto add = [&out](const std::wstring& folder) {
        std::wstring f = Trim(folder);
        if (f.empty()) return;
        f = IncludeTrailingBackslash(f);
        for (const auto& o : out)
            if (SameText(o, f)) return;
        out.push_back(f);
    };
    wchar_t buf[MAX_PATH + 1];
    if (UINT n = ::GetWindowsDirectoryW(buf, MAX_PATH + 1); n > 0 && n <= MAX_PATH) add(buf);
    if (UINT n = ::GetSystemWindowsDirectoryW(buf, MAX_PATH + 1); n > 0 && n <= MAX_PATH) add(buf);
    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86}) add(ShellFolderPath(csidl));
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
        DWORD n = ::GetEnvironmentVariableW(name, buf, MAX_PATH + 1);
        if (n > 0 && n <= MAX_PATH) add(buf);
    }
    return out;
}

FolderSet::FolderSet(const std::vector<std::wstring>& folders) {
    for (const auto& f : folders) {
        std::wstring t = Trim(f);
        if (t.empty()) continue;
        UniqueHandle h = OpenFolder(IncludeTrailingBackslash(t));
        if (auto info = h ? QueryHandle(h.get()) : std::nullopt) {
            ids_.insert(info->id);
            indexes_.insert(info->id.index);
        }
    }
}

bool FolderSet::HoldsFolder(const std::wstring& folder) {
    if (ids_.empty() || folder.empty()) return false;
    const std::wstring f = IncludeTrailingBackslash(folder);
    std::wstring key = UpperCase(f);
    auto found = known_.find(key);
    if (found != known_.end()) return found->second;
    bool in = false;
    {
        UniqueHandle h = OpenFolder(f);
        uint64_t index = 0;
        if (h && FileIndexOf(h.get(), index) && MayContain(index)) {
            auto info = QueryHandle(h.get());
            in = info && Contains(info->id);
        }
    }
    if (!in) {
        std::wstring parent = ParentFolder(f);
        in = !parent.empty() && HoldsFolder(parent);
    }
    known_.emplace(std::move(key), in);
    return in;
}

bool FolderSet::HoldsFile(const std::wstring& path) {
    std::wstring folder = ExtractFilePath(Trim(path));
    return !folder.empty() && HoldsFolder(folder);
}

bool FilesEqual(const std::wstring& a, const std::wstring& b) {
    UniqueHandle ha = OpenForReading(a), hb = OpenForReading(b);
    if (!ha.valid() || !hb.valid()) return false;
    LARGE_INTEGER sa, sb;
    if (!::GetFileSizeEx(ha.get(), &sa) || !::GetFileSizeEx(hb.get(), &sb) || sa.QuadPart != sb.QuadPart) return false;
    std::vector<uint8_t> ba(1u << 20), bb(1u << 20);
    for (;;) {
        size_t na = 0, nb = 0;
        if (!ReadFull(ha.get(), ba.data(), ba.size(), na) || !ReadFull(hb.get(), bb.data(), bb.size(), nb)) return false;
        if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
        if (na < ba.size()) return true;
    }
}

std::wstring FoundTotalsText(int64_t bytes, int64_t files) {
    return FormatBytes(bytes) + L" bytes (" + FormatMegabytes(bytes) + L" megabytes) found in " +
           std::to_wstring(files) + L" duplicate files.";
}

std::wstring RecoveredTotalsText(int64_t bytes, int64_t files) {
    return L"Total space recovered: " + FormatBytes(bytes) + L" bytes (" + FormatMegabytes(bytes) +
           L" megabytes) in " + std::to_wstring(files) + L" duplicate files.";
}

std::wstring ComparingStatusText(uint64_t size, bool bySize) {
    if (!bySize) return L"Comparing files with the same name...";
    return L"Comparing " + FormatBytes(static_cast<int64_t>(size)) + L" byte files...";
}

// --- collecting --------------------------------------------------------------------------------

DupeFinder::DupeFinder() {
    ts_.FindHiddenFiles = true;
    ts_.FindHiddenFolders = true;
    ts_.OnDirectoryFound = [this](TTreeScanner& s) { FolderFound(s); };
    ts_.OnDirectoryListed = [this](TTreeScanner& s) { FolderListed(s); };
    ts_.OnFileFound = [this](TTreeScanner& s) { FileFound(s); };
    ts_.NoteFileNamed = L"desktop.ini";
    ts_.FolderIdentity = true;
    ts_.SortNames = false;   // what is reported is ordered here
    ts_.OnPumpMessages = [this] {
        Pump();
        if (StopRequested && StopRequested()) ts_.KeepScanning = false;
    };
}

void DupeFinder::Clear() {
    folders_.clear();
    folderStates_.clear();
    chain_.clear();
    foldersByIndex_.clear();
    seenUnopened_.clear();
    names_.clear();
    names_.shrink_to_fit();
    files_.clear();
    files_.shrink_to_fit();
    masterKeys_.clear();
    store_.reset();
    storeSize_ = 0;
}

std::wstring DupeFinder::PathOf(const Candidate& c) const { return folders_[c.folder] + NameOf(c); }

std::wstring DupeFinder::NameOf(const Candidate& c) const {
    return std::wstring(names_.data() + c.nameOffset, c.nameLength);
}

std::wstring DupeFinder::KeyOf(uint64_t size, const std::wstring& name) const {
    return Options.requireSize ? std::to_wstring(size) + L' ' : UpperCase(name) + L'\\';
}

bool DupeFinder::Collect(const std::wstring& root, ScanMode mode, const std::wstring& masks) {
    mode_ = mode;
    ++walks_;
    upperExcludedFolders_.clear();
    known_.clear();
    for (const auto& k : Options.knownDuplicates) known_.insert(UpperCase(Trim(k)));
    plainExcludedFiles_.clear();
    for (const auto& e : Options.excludedFiles) {
        std::wstring plain;
        for (wchar_t c : e)
            if (c != L'*') plain += c;
        plainExcludedFiles_.push_back(plain);
    }
    for (const auto& e : Options.excludedFolders) {
        std::wstring u = UpperCase(Trim(e));
        if (!u.empty()) upperExcludedFolders_.push_back(u);
    }
    std::wstring move = Trim(Options.moveFolder);
    upperMoveFolder_ = move.empty() ? L"" : UpperCase(ExcludeTrailingBackslash(move));
    move_ = move.empty() ? FolderSet() : FolderSet({move});
    system_ = FolderSet(Options.systemFolders);
    chain_.clear();
    ts_.SetFileMaskCommaText(masks);
    ts_.InitialDirectory = root;
    stopped_ = false;
    if (StopRequested && StopRequested()) return false;
    ts_.Scan();
    return ts_.KeepScanning && !(StopRequested && StopRequested());
}

void DupeFinder::FolderFound(TTreeScanner& s) {
    std::wstring p = Trim(s.FileFound());
    currentFolder_ = static_cast<uint32_t>(folders_.size());
    folders_.push_back(p);
    std::wstring upper = UpperCase(p);

    // What the folder inherits from the folder above it: the walk is depth first, so that one is
    // the nearest of the open folders whose path begins this one's. A walk's root asks its own
    // parents.
    while (!chain_.empty() && upper.compare(0, chain_.back().upper.size(), chain_.back().upper) != 0) chain_.pop_back();
    WalkLevel open{upper};
    if (chain_.empty()) {
        std::wstring parent = ParentFolder(p);
        open.system = !parent.empty() && system_.HoldsFolder(parent);
        open.inMove = !parent.empty() && move_.HoldsFolder(parent);
    } else {
        open.system = chain_.back().system;
        open.inMove = chain_.back().inMove;
    }
    FolderState state;
    state.walk = walks_;
    if (s.FolderIndexKnown()) {   // the walk opened it to list it
        state.opened = true;
        state.index = s.FolderIndex();
    } else {
        UniqueHandle h = OpenFolder(p);
        state.opened = h && FileIndexOf(h.get(), state.index);
    }
    folderStates_.push_back(state);
    bool again = false;
    if (state.opened) {
        // A folder reached a second time (listed twice, through another drive letter or spelling,
        // or below another listed folder) adds nothing: its files are already collected.
        DWORD mine = 0, theirs = 0;
        auto range = foldersByIndex_.equal_range(state.index);
        for (auto it = range.first; it != range.second && !again; ++it)
            again = VolumeOf(currentFolder_, mine) && VolumeOf(it->second, theirs) && mine == theirs;
        if (!again) foldersByIndex_.emplace(state.index, currentFolder_);
        open.system = open.system || InSet(system_, currentFolder_);
        open.inMove = open.inMove || InSet(move_, currentFolder_);
    } else {
        again = !seenUnopened_.insert(upper).second;
    }
    folderStates_.back().system = open.system;
    chain_.push_back(std::move(open));
    inMoveFolder_ = chain_.back().inMove;

    skipFolder_ = again || (folderStates_.back().system && Options.skipSystemFolders);
    if (!skipFolder_ && Options.skipSysbckup && upper.find(L"\\SYSBCKUP\\") != std::wstring::npos) skipFolder_ = true;
    if (!skipFolder_)
        for (const auto& e : upperExcludedFolders_)
            if (upper.find(e) != std::wstring::npos) {
                skipFolder_ = true;
                break;
            }
}

// A folder holding desktop.ini is told by its own listing; one that could not be listed is
// asked by name.
void DupeFinder::FolderListed(TTreeScanner& s) {
    const std::wstring& p = folders_[currentFolder_];
    if (!skipFolder_ && Options.skipDesktopFolders &&
        (s.ListingOpened() ? s.NotedFileListed() : FileExists(p + L"desktop.ini")))
        skipFolder_ = true;
    if (OnFolder) OnFolder(p, skipFolder_);
}

void DupeFinder::FileFound(TTreeScanner& s) {
    if (skipFolder_ || inMoveFolder_) return;
    const std::wstring& path = s.FileFound();
    const uint64_t size = s.FileSize64();
    const std::wstring& folder = folders_[currentFolder_];
    const wchar_t* name = path.c_str() + folder.size();
    const size_t nameLength = path.size() - folder.size();
    if (move_.Empty() && !upperMoveFolder_.empty()) {   // a move-to folder that cannot be opened
        std::wstring f = UpperCase(ExcludeTrailingBackslash(folder));
        if (f == upperMoveFolder_ || f.compare(0, upperMoveFolder_.size() + 1, upperMoveFolder_ + L"\\") == 0) return;
    }
    for (const auto& e : plainExcludedFiles_)
        if (path.find(e) != std::wstring::npos) return;
    if (!known_.empty() && known_.count(UpperCase(path))) return;
    if (nameLength <= 10) {
        std::wstring lower = LowerCase(std::wstring(name, nameLength));
        if (lower == L"mm256.dat" || lower == L"mm2048.dat") return;
    }
    if (size == 0 && Options.skipEmptyFiles) return;
    if (mode_ != ScanMode::Normal) {
        std::wstring key = KeyOf(size, std::wstring(name, nameLength));
        if (mode_ == ScanMode::Master)
            masterKeys_.insert(key);
        else if (!masterKeys_.count(key))
            return;
    }
    if (names_.size() + nameLength > 0xFFFFFFF0u) return;   // beyond what one search can hold
    Candidate c{currentFolder_, static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(nameLength),
                s.FileAttributes(), size, s.FileLastWrite(), s.FileIndex()};
    names_.insert(names_.end(), name, name + nameLength);
    files_.push_back(c);
}

// --- comparing ---------------------------------------------------------------------------------

struct DupeFinder::Member {
    uint32_t cand = 0;
    UniqueHandle h;
    Ident id;
    // The first block (the whole file up to its size): in the batch's block store, or its own.
    const uint8_t* head = nullptr;
    size_t headSize = 0;
    std::unique_ptr<uint8_t[]> ownHead;
    bool hashed = false;   // read whole, only its hash kept (headSize 0)
    uint64_t hash = 0;
    int CompareHead(const Member& other) const {
        if (hashed || other.hashed) return hash < other.hash ? -1 : hash > other.hash ? 1 : 0;
        const int c = std::memcmp(head, other.head, std::min(headSize, other.headSize));
        return c != 0 ? c : (headSize < other.headSize ? -1 : headSize > other.headSize ? 1 : 0);
    }
};

bool DupeFinder::VolumeOf(uint32_t folder, DWORD& volume) {
    FolderState& f = folderStates_[folder];
    if (!f.volumeAsked) {
        f.volumeAsked = true;
        UniqueHandle h = OpenFolder(folders_[folder]);
        if (auto info = h ? QueryHandle(h.get()) : std::nullopt) {
            f.volume = info->id.volume;
            f.volumeKnown = true;
        }
    }
    volume = f.volume;
    return f.volumeKnown;
}

bool DupeFinder::InSet(const FolderSet& set, uint32_t folder) {
    const FolderState& f = folderStates_[folder];
    DWORD volume = 0;
    return f.opened && set.MayContain(f.index) && VolumeOf(folder, volume) && set.Contains({volume, f.index});
}

// A file lies on the volume of the folder that lists it; a file that is itself a link may lie
// elsewhere and is asked in full. A file of one name in a folder whose identity the walk knew
// (so collected once) cannot be another candidate's file: its index is asked only when
// `indexAlways` (the index then proves that a file opened again is the same).
bool DupeFinder::ReadIdent(HANDLE h, const Candidate& c, Ident& id, uint64_t& size, bool indexAlways) const {
    if (!(c.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        FILE_STANDARD_INFO standard{};
        if (::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof(standard))) {
            size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
            if (!indexAlways && standard.NumberOfLinks == 1 && folderStates_[c.folder].opened) {
                id.known = false;
                return true;
            }
            if (FileIndexOf(h, id.index)) {
                id.known = true;
                return true;
            }
        }
    }
    auto info = QueryHandle(h);
    if (!info) return false;
    id = {true, info->id.index, true, info->id.volume};
    size = info->size;
    return true;
}

bool DupeFinder::SameFile(const Ident& a, uint32_t candA, const Ident& b, uint32_t candB) {
    if (!a.known || !b.known || a.index != b.index) return false;
    // A walk does not enter links or mount points, so it never leaves the volume of its root:
    // two files of one walk with one index are one file. The volumes are asked only across
    // walks.
    if (!a.ownVolume && !b.ownVolume && folderStates_[files_[candA].folder].walk == folderStates_[files_[candB].folder].walk)
        return true;
    DWORD va = a.volume, vb = b.volume;
    if (!a.ownVolume && !VolumeOf(files_[candA].folder, va)) return false;
    if (!b.ownVolume && !VolumeOf(files_[candB].folder, vb)) return false;
    return va == vb;
}

void DupeFinder::Pump() {
    if (!OnPump) return;
    if (!pumpThrottle_.Due()) return;
    OnPump();
}

bool DupeFinder::Stopped() {
    if (stopped_) return true;
    Pump();
    if (StopRequested && StopRequested()) stopped_ = true;
    return stopped_;
}

bool DupeFinder::Compare() {
    duplicateBytes_ = 0;
    duplicateCount_ = 0;
    done_ = 0;
    total_ = files_.size();
    stopped_ = false;
    struct Release {
        DupeFinder& f;
        ~Release() { f.Clear(); }
    } release{*this};

    const size_t n = files_.size();
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<std::wstring> upperNames;
    if (Options.requireSize) {
        // Largest first, in the walk's order within a size (as a stable sort would leave them,
        // without its buffer as large again as the order).
        std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
            return files_[a].size != files_[b].size ? files_[a].size > files_[b].size : a < b;
        });
    } else {
        upperNames.resize(n);
        for (size_t i = 0; i < n; ++i) upperNames[i] = UpperCase(NameOf(files_[i]));
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return upperNames[a] > upperNames[b]; });
    }
    if (OnProgress) OnProgress(0, total_);
    if (Options.requireSize && !Options.requireName && !Options.requireTime) {
        // Runs gathered until their first blocks fill the batch, each run with the candidates
        // passed since the previous one (for the progress).
        std::vector<Batched> batch;
        uint64_t bytes = 0;
        size_t consumed = 0;
        for (size_t i = 0; i < n;) {
            if (Stopped()) return false;
            size_t j = i + 1;
            while (j < n && files_[order[j]].size == files_[order[i]].size) ++j;
            consumed += j - i;
            if (j - i >= 2) {
                const uint64_t size = files_[order[i]].size;
                batch.push_back({std::vector<uint32_t>(order.begin() + i, order.begin() + j), size, consumed});
                consumed = 0;
                bytes += (j - i) * std::max<uint64_t>(KeptBytes(FirstReadOf(j - i, size), size), 256);
            }
            i = j;
            if (!batch.empty() && (bytes >= kBatchBytes || i == n)) {
                batch.back().consumed += consumed;
                consumed = 0;
                if (!CompareBatch(batch)) return false;
                batch.clear();
                bytes = 0;
            }
        }
        done_ += consumed;
        if (OnProgress && consumed) OnProgress(done_, total_);
        return !Stopped();
    }
    size_t i = 0;
    while (i < n) {
        if (Stopped()) return false;
        size_t j = i + 1;
        if (Options.requireSize)
            while (j < n && files_[order[j]].size == files_[order[i]].size) ++j;
        else
            while (j < n && upperNames[order[j]] == upperNames[order[i]]) ++j;
        if (j - i >= 2) {
            std::vector<uint32_t> run(order.begin() + i, order.begin() + j);
            if (!CompareRun(run)) return false;
        }
        done_ += j - i;
        if (OnProgress) OnProgress(done_, total_);
        i = j;
    }
    return !Stopped();
}

bool DupeFinder::CompareRun(std::vector<uint32_t>& run) {
    const Candidate& first = files_[run.front()];
    if (OnRun) OnRun(first.size, NameOf(first));
    if (!Options.requireSize) {
        // Equal names: grouped without reading; two names of one file count once, the first by
        // path standing for it (whatever order the walk met them in).
        std::vector<std::pair<std::wstring, uint32_t>> byPath;
        byPath.reserve(run.size());
        for (uint32_t c : run) byPath.push_back({PathOf(files_[c]), c});
        std::stable_sort(byPath.begin(), byPath.end(),
                         [](const auto& a, const auto& b) { return CompareTextOrdinal(a.first, b.first) < 0; });
        for (size_t i = 0; i < run.size(); ++i) run[i] = byPath[i].second;
        std::vector<std::pair<Ident, uint32_t>> ids;
        std::vector<uint32_t> distinct;
        for (uint32_t c : run) {
            if (Stopped()) return false;
            Ident id;
            uint64_t size = 0;
            UniqueHandle h = OpenForReading(PathOf(files_[c]));
            if (h.valid() && ReadIdent(h.get(), files_[c], id, size, false)) {
                bool seen = false;
                for (const auto& p : ids) seen = seen || SameFile(p.first, p.second, id, c);
                if (seen) continue;
                ids.push_back({id, c});
            }
            distinct.push_back(c);
        }
        if (distinct.size() >= 2) Emit(MakeGroup(distinct, 0, false));
        return true;
    }
    if (!Options.requireName && !Options.requireTime) return CompareBySize(run, first.size);
    // Equal names and/or equal times first, then content.
    std::vector<std::pair<std::wstring, uint32_t>> keys;
    keys.reserve(run.size());
    for (uint32_t c : run) {
        std::wstring k;
        if (Options.requireName) k = LowerCase(NameOf(files_[c]));
        if (Options.requireTime) k += L'|' + std::to_wstring(DosFileTime(files_[c].lastWrite));
        keys.push_back({k, c});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        while (j < keys.size() && keys[j].first == keys[i].first) ++j;
        if (j - i >= 2) {
            std::vector<uint32_t> sub;
            for (size_t k = i; k < j; ++k) sub.push_back(keys[k].second);
            if (!CompareBySize(sub, first.size)) return false;
        }
        i = j;
    }
    return true;
}


UniqueHandle DupeFinder::OpenCandidate(const Candidate& c) {
    pathBuffer_.assign(folders_[c.folder]).append(names_.data() + c.nameOffset, c.nameLength);
    return OpenForReading(pathBuffer_);
}

bool DupeFinder::LoadMember(uint32_t c, uint64_t size, FirstRead how, bool keepOpen, Member& m, uint8_t* store) {
    m.cand = c;
    const Candidate& cand = files_[c];
    const bool whole = how == FirstRead::Whole;
    // The listing's index is the file's identity, unless the file is itself a link (its target
    // is what is read) or it may have to be opened again (the index then proves it is the same
    // file, asked as the new open will be asked).
    const bool listed = cand.index != 0 && !(cand.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                        (keepOpen || whole);
    if (listed) m.id = {true, cand.index, false, 0};
    if (size == 0 && listed) return true;   // empty files match unread
    UniqueHandle h = OpenCandidate(cand);
    if (!h.valid()) return size == 0;
    if (!listed) {
        uint64_t now = 0;
        if (!ReadIdent(h.get(), cand, m.id, now, !keepOpen && !whole)) return size == 0;
        if (now != size) return false;   // changed since the walk
    }
    if (size > 0 && how == FirstRead::Hash) {
        // Read whole to the same end check, and only hashed.
        const size_t n = static_cast<size_t>(size);
        if (hashBuffer_.size() < n + 1) hashBuffer_.resize(n + 1);
        if (!ReadExactly(h.get(), hashBuffer_.data(), n, true)) return false;
        m.hashed = true;
        m.hash = HashContent(hashBuffer_.data(), n);
    } else if (size > 0) {
        // A file read whole must end where the walk saw it end; a longer one is checked at its
        // last chunk.
        m.headSize = KeptBytes(how, size);
        if (!store) {
            m.ownHead.reset(new uint8_t[m.headSize + 1]);
            store = m.ownHead.get();
        }
        m.head = store;
        if (!ReadExactly(h.get(), store, m.headSize, whole)) return false;
    }
    if (keepOpen) m.h = std::move(h);
    return true;
}

bool DupeFinder::CompareBySize(std::vector<uint32_t>& run, uint64_t size) {
    const bool keepOpen = KeepOpen(run.size(), size);
    const FirstRead how = FirstReadOf(run.size(), size);
    std::vector<Member> members;
    members.reserve(run.size());
    for (uint32_t c : run) {
        if (Stopped()) return false;
        Member m;
        if (LoadMember(c, size, how, keepOpen, m)) members.push_back(std::move(m));
    }
    return CompareMembers(members, size);
}

// The first blocks of several runs are read together, in the order of the walk: opening files
// folder by folder costs the system less than in the order of their sizes. The runs are then
// compared one by one, largest first, as CompareBySize compares one.
bool DupeFinder::CompareBatch(const std::vector<Batched>& batch) {
    struct Slot {
        uint32_t cand;
        uint32_t run;
        uint32_t index;
    };
    std::vector<Slot> slots;
    std::vector<std::vector<Member>> loaded(batch.size());
    std::vector<std::vector<char>> kept(batch.size());
    for (size_t r = 0; r < batch.size(); ++r) {
        loaded[r].resize(batch[r].run.size());
        kept[r].assign(batch[r].run.size(), 0);
        for (size_t k = 0; k < batch[r].run.size(); ++k)
            slots.push_back({batch[r].run[k], static_cast<uint32_t>(r), static_cast<uint32_t>(k)});
    }
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.cand < b.cand; });
    // One store for the first blocks of the whole batch, filled in reading order and kept for
    // the next batch.
    size_t storeBytes = 0;
    for (const Slot& sl : slots) {
        const Batched& b = batch[sl.run];
        storeBytes += KeptBytes(FirstReadOf(b.run.size(), b.size), b.size) + 1;
    }
    if (storeSize_ < storeBytes) {
        store_.reset();
        store_.reset(new uint8_t[storeBytes]);
        storeSize_ = storeBytes;
    }
    size_t at = 0;
    for (const Slot& sl : slots) {
        if (Stopped()) return false;
        const Batched& b = batch[sl.run];
        const FirstRead how = FirstReadOf(b.run.size(), b.size);
        kept[sl.run][sl.index] =
            LoadMember(sl.cand, b.size, how, KeepOpen(b.run.size(), b.size), loaded[sl.run][sl.index], store_.get() + at);
        at += KeptBytes(how, b.size) + 1;
    }
    for (size_t r = 0; r < batch.size(); ++r) {
        if (Stopped()) return false;
        const Candidate& first = files_[batch[r].run.front()];
        if (OnRun) OnRun(first.size, NameOf(first));
        if (Stopped()) return false;
        std::vector<Member> members;
        for (size_t k = 0; k < loaded[r].size(); ++k)
            if (kept[r][k]) members.push_back(std::move(loaded[r][k]));
        std::vector<Member>().swap(loaded[r]);
        if (!CompareMembers(members, batch[r].size)) return false;
        done_ += batch[r].consumed;
        if (OnProgress) OnProgress(done_, total_);
    }
    return true;
}

bool DupeFinder::CompareMembers(std::vector<Member>& members, uint64_t size) {
    // Two names of one file (hard links, a folder reached twice, through any drive letter) are
    // one file: the first name is kept. Only names with one file index can be one file.
    std::vector<size_t> unique;
    {
        // Members by index (then in their order): only names with one index can be one file.
        std::vector<std::pair<uint64_t, size_t>> byIndex;
        for (size_t k = 0; k < members.size(); ++k)
            if (members[k].id.known) byIndex.push_back({members[k].id.index, k});
        std::sort(byIndex.begin(), byIndex.end());
        std::vector<char> again(members.size(), 0);
        for (size_t i = 0; i < byIndex.size();) {
            size_t j = i + 1;
            while (j < byIndex.size() && byIndex[j].first == byIndex[i].first) ++j;
            // Of the names of one file the first by path is kept (whatever order the walk met them
            // in): each later name is compared with the earlier names that are kept.
            if (j - i > 1)
                std::sort(byIndex.begin() + i, byIndex.begin() + j, [this, &members](const auto& a, const auto& b) {
                    return CompareTextOrdinal(PathOf(files_[members[a.second].cand]),
                                             PathOf(files_[members[b.second].cand])) < 0;
                });
            for (size_t b = i + 1; b < j; ++b)
                for (size_t a = i; a < b && !again[byIndex[b].second]; ++a) {
                    const size_t ka = byIndex[a].second, kb = byIndex[b].second;
                    if (!again[ka] && SameFile(members[ka].id, members[ka].cand, members[kb].id, members[kb].cand))
                        again[kb] = 1;
                }
            i = j;
        }
        for (size_t k = 0; k < members.size(); ++k)
            if (!again[k]) unique.push_back(k);
    }
    if (unique.size() < 2) return true;
    std::vector<std::vector<size_t>> classes;
    if (size == 0) {
        classes.push_back(unique);
    } else {
        // Classes by what was read at first, then by the rest of the content. A few files are
        // split by comparing each with the first file of every class so far (two files: one
        // comparison); many are sorted by their first blocks.
        std::vector<std::vector<size_t>> buckets;
        if (unique.size() <= kSplitDirect) {
            for (size_t k : unique) {
                auto b = std::find_if(buckets.begin(), buckets.end(),
                                      [&](const std::vector<size_t>& b) { return members[b.front()].CompareHead(members[k]) == 0; });
                if (b != buckets.end())
                    b->push_back(k);
                else
                    buckets.push_back({k});
            }
        } else {
            std::sort(unique.begin(), unique.end(), [&](size_t a, size_t b) {
                const int c = members[a].CompareHead(members[b]);
                return c != 0 ? c < 0 : a < b;
            });
            for (size_t i = 0; i < unique.size();) {
                size_t j = i + 1;
                while (j < unique.size() && members[unique[j]].CompareHead(members[unique[i]]) == 0) ++j;
                buckets.emplace_back(unique.begin() + i, unique.begin() + j);
                i = j;
            }
        }
        for (const auto& bucket : buckets) {
            if (bucket.size() < 2) {
                members[bucket.front()].h.reset();   // alone: done with it
            } else if (members[bucket.front()].headSize == size) {   // read whole already
                classes.push_back(bucket);
            } else if (!SplitByContent(members, size, bucket, classes)) {
                return false;
            }
        }
    }
    // Groups in the order of their first paths.
    std::vector<DupeGroup> groups;
    groups.reserve(classes.size());
    for (const auto& cls : classes) {
        std::vector<uint32_t> g;
        for (size_t k : cls) g.push_back(members[k].cand);
        groups.push_back(MakeGroup(g, size, true));
    }
    if (groups.size() > 1)
        std::sort(groups.begin(), groups.end(), [](const DupeGroup& a, const DupeGroup& b) {
            return CompareTextOrdinal(a.files.front().path, b.files.front().path) < 0;
        });
    for (const auto& g : groups) Emit(g);
    return true;
}

bool DupeFinder::SplitByContent(std::vector<Member>& members, uint64_t size, const std::vector<size_t>& bucket,
                                std::vector<std::vector<size_t>>& classes) {
    if (bucket.size() <= kMaxOpen) {
        std::vector<size_t> open;
        for (size_t k : bucket) {
            Member& m = members[k];
            if (!m.h.valid()) {
                if (Stopped()) return false;
                const std::wstring path = PathOf(files_[m.cand]);
                m.h = OpenForReading(path);
                Ident id;
                uint64_t now = 0;
                LARGE_INTEGER at;
                at.QuadPart = static_cast<LONGLONG>(m.headSize);
                if (!m.h.valid() || !ReadIdent(m.h.get(), files_[m.cand], id, now, true) ||
                    (m.id.known && id.index != m.id.index) || now != size ||
                    !::SetFilePointerEx(m.h.get(), at, nullptr, FILE_BEGIN)) {
                    m.h.reset();
                    continue;
                }
            }
            open.push_back(k);
        }
        if (open.size() < 2) return true;
        return Lockstep(members, open, members[open.front()].headSize, size, classes);
    }
    // Too many to read side by side: a hash of each whole file, one file at a time, then every
    // file of a hash class compared with the class's first file.
    std::vector<std::pair<uint64_t, size_t>> hashes;
    std::vector<uint8_t> buf(1u << 20);
    for (size_t k : bucket) {
        Member& m = members[k];
        m.h.reset();
        if (Stopped()) return false;
        UniqueHandle h = OpenForReading(PathOf(files_[m.cand]));
        if (!h.valid()) continue;
        uint64_t hash = 14695981039346656037ull, total = 0;
        bool ok = true;
        for (;;) {
            size_t got = 0;
            if (!ReadFull(h.get(), buf.data(), buf.size(), got)) {
                ok = false;
                break;
            }
            hash = HashBytes(hash, buf.data(), got);
            total += got;
            if (got < buf.size()) break;
            if (Stopped()) return false;
        }
        if (ok && total == size) hashes.push_back({hash, k});
    }
    std::stable_sort(hashes.begin(), hashes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < hashes.size();) {
        size_t j = i + 1;
        while (j < hashes.size() && hashes[j].first == hashes[i].first) ++j;
        std::vector<size_t> remaining;
        for (size_t k = i; k < j; ++k) remaining.push_back(hashes[k].second);
        while (remaining.size() >= 2) {
            std::vector<size_t> cls{remaining[0]}, rest;
            const std::wstring rep = PathOf(files_[members[remaining[0]].cand]);
            for (size_t k = 1; k < remaining.size(); ++k) {
                if (Stopped()) return false;
                if (FilesEqual(rep, PathOf(files_[members[remaining[k]].cand])))
                    cls.push_back(remaining[k]);
                else
                    rest.push_back(remaining[k]);
            }
            if (cls.size() >= 2) classes.push_back(cls);
            remaining.swap(rest);
        }
        i = j;
    }
    return true;
}

// Reads the files of `start` side by side from `offset`, chunk by chunk; a chunk that differs
// splits the class, and a file left alone leaves the comparison.
bool DupeFinder::Lockstep(std::vector<Member>& members, std::vector<size_t> start, uint64_t offset, uint64_t size,
                          std::vector<std::vector<size_t>>& classes) {
    struct Work {
        std::vector<size_t> cls;
        uint64_t offset;
    };
    std::vector<Work> stack{{std::move(start), offset}};
    // Chunk buffers, one per member while it is read; not cleared before reading.
    struct Buffer {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
    };
    std::vector<Buffer> buffers(members.size());
    while (!stack.empty()) {
        Work w = std::move(stack.back());
        stack.pop_back();
        while (w.cls.size() >= 2 && w.offset < size) {
            if (Stopped()) return false;
            size_t chunk = std::clamp<size_t>(kChunkBudget / w.cls.size(), kMinChunk, kMaxChunk);
            chunk = static_cast<size_t>(std::min<uint64_t>(chunk, size - w.offset));
            // The last chunk also shows that the file ends where the walk saw it end.
            const bool last = w.offset + chunk >= size;
            std::vector<size_t> read;
            for (size_t k : w.cls) {
                Buffer& b = buffers[k];
                if (b.size < chunk + 1) {
                    b.bytes.reset(new uint8_t[chunk + 1]);
                    b.size = chunk + 1;
                }
                if (ReadExactly(members[k].h.get(), b.bytes.get(), chunk, last))
                    read.push_back(k);
                else
                    members[k].h.reset();
            }
            w.offset += chunk;
            std::vector<std::vector<size_t>> split;
            for (size_t k : read) {
                bool placed = false;
                for (auto& s : split)
                    if (std::memcmp(buffers[s.front()].bytes.get(), buffers[k].bytes.get(), chunk) == 0) {
                        s.push_back(k);
                        placed = true;
                        break;
                    }
                if (!placed) split.push_back({k});
            }
            w.cls.clear();
            for (auto& s : split) {
                if (s.size() < 2) {
                    members[s.front()].h.reset();
                } else if (w.cls.empty()) {
                    w.cls = std::move(s);
                } else {
                    stack.push_back({std::move(s), w.offset});
                }
            }
        }
        if (w.cls.size() >= 2 && w.offset >= size) classes.push_back(w.cls);
        for (size_t k : w.cls) {
            members[k].h.reset();
            buffers[k] = Buffer();
        }
    }
    return true;
}

DupeGroup DupeFinder::MakeGroup(const std::vector<uint32_t>& cands, uint64_t size, bool byContent) const {
    DupeGroup g;
    g.size = size;
    g.byContent = byContent;
    for (uint32_t c : cands) {
        const Candidate& f = files_[c];
        g.files.push_back({PathOf(f), f.size, f.attributes, f.lastWrite, folderStates_[f.folder].system});
    }
    std::sort(g.files.begin(), g.files.end(),
              [](const DupeFile& a, const DupeFile& b) { return CompareTextOrdinal(a.path, b.path) < 0; });
    return g;
}

void DupeFinder::Emit(const DupeGroup& g) {
    const int64_t beyond = static_cast<int64_t>(g.files.size()) - 1;
    duplicateCount_ += beyond;
    if (g.byContent) duplicateBytes_ += static_cast<int64_t>(g.size) * beyond;
    if (OnGroup) OnGroup(g);
}
