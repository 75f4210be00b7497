#include "tools/junk/engine/junkscan.h"
#include "core/common.h"
#include "core/paths.h"
#include "core/removal.h"
#include "core/text.h"

JunkScan::JunkScan() {
    ts_.FindHiddenFiles = ts_.FindHiddenFolders = true;
    tsZero_.FindHiddenFiles = tsZero_.FindHiddenFolders = true;
    tsZero_.SetFileMask(L"*.*");
    ts_.PumpIntervalMs = tsZero_.PumpIntervalMs = 10;
    ts_.OnFileFound = [this](TTreeScanner& s) { FileFound(s, false); };
    tsZero_.OnFileFound = [this](TTreeScanner& s) { FileFound(s, true); };
    ts_.OnPumpMessages = tsZero_.OnPumpMessages = [this] { Pump(true); };
    ts_.OnDirectoryFound = tsZero_.OnDirectoryFound = [this](TTreeScanner& s) {
        if (OnFolder) OnFolder(s.FileFound());
    };
}

JunkScan::~JunkScan() { Stop(); }

int JunkScan::ProgressMax(const JunkScanOptions& o) {
    const int drives = static_cast<int>(o.drives.size());
    return drives + (o.tempFolder ? 1 : 0) + (o.zeroLength ? drives : 0) + (o.hasFolderRows ? 1 : 0) +
           static_cast<int>(o.places.size());
}

void JunkScan::Stop() {
    stopped_ = true;
    ts_.KeepScanning = false;
    tsZero_.KeepScanning = false;
    tester_.Clear();   // a stopped scan lists nothing more
}

bool JunkScan::IsListed(const std::wstring& path) const { return listed_.count(UpperCase(path)) != 0; }

std::wstring JunkScan::RootOf(const std::wstring& path) const {
    auto it = listed_.find(UpperCase(path));
    return it != listed_.end() ? it->second.root : std::wstring();
}

DWORD JunkScan::AttributesOf(const std::wstring& path) const {
    auto it = listed_.find(UpperCase(path));
    return it != listed_.end() ? it->second.attributes : 0;
}

void JunkScan::Forget(const std::wstring& path) { listed_.erase(UpperCase(path)); }

void JunkScan::ForgetAll() { listed_.clear(); }

void JunkScan::Run(const JunkScanOptions& options) {
    struct Running {
        bool& f;
        ~Running() { f = false; }
    } running{running_};
    running_ = true;
    stopped_ = false;
    walked_.clear();
    drivesWalked_ = false;
    listed_.clear();
    position_ = 0;
    pumpThrottle_.Restart();
    filter_ = options.filter;
    if (filter_.inUse && !filter_.isInUse)
        filter_.isInUse = [](const std::wstring& p, DWORD attributes) { return IsFileInUse(p, attributes); };
    if (filter_.days && !filter_.lastAccess) filter_.lastAccess = [](const std::wstring& p) { return GetLastAccessDate(p); };
    tester_.Start([f = filter_](const RuleWorker::File& file) { return f.Restricted(file.path, file.attributes); });
    ts_.SetFileMaskCommaText(L"");
    ts_.KeepScanning = tsZero_.KeepScanning = true;

    if (options.tempFolder && !stopped_) {
        if (options.tempFolderPath.empty()) {
            // Never another folder in its place.
            if (OnFolderSkipped) OnFolderSkipped(L"", options.tempFolderError);
        } else {
            WalkFolderForRemoval(options.tempFolderPath);
        }
        Advance();
    }
    if (options.hasFolderRows && !stopped_) {
        for (const auto& folder : options.folders) {
            if (stopped_) break;
            WalkFolderForRemoval(folder);
        }
        Advance();
    }
    for (const auto& place : options.places) {
        if (stopped_) break;
        WalkPlace(place);
        Advance();
    }
    if (!stopped_) {
        // Every checked mask, empty ones included: an empty mask sorts first and then no drive
        // is walked.
        std::wstring masks;
        for (size_t i = 0; i < options.masks.size(); ++i) masks += (i ? L"," : L"") + options.masks[i];
        ts_.SetFileMaskCommaText(masks);
        if (!ts_.FileMask().empty()) {
            for (wchar_t d : options.drives) {
                if (stopped_) break;
                drivesWalked_ = true;
                Walk(ts_, std::wstring(1, d) + L":\\", JunkWalkKind::FileTypes);
                Advance();
            }
        } else if (!options.masks.empty() && !options.drives.empty() && OnDrivesSkipped) {
            OnDrivesSkipped(L"a checked file type is empty");
        }
    }
    if (options.zeroLength && !stopped_) {
        for (wchar_t d : options.drives) {
            if (stopped_) break;
            drivesWalked_ = true;
            Walk(tsZero_, std::wstring(1, d) + L":\\", JunkWalkKind::ZeroLength);
            Advance();
        }
    }
}

void JunkScan::WalkFolderForRemoval(const std::wstring& folder) {
    // Every file of these folders is listed for removal: the folder must be one the removal gate
    // would empty (never an empty or relative path, which would mean the current folder, nor a
    // protected folder, a drive root, or a folder inside the Windows folder, Program Files or a
    // person's own folders, in any spelling).
    CanonicalPath canonical;
    std::wstring why = RemovalGate().CheckFolderToEmpty(folder, &canonical);
    if (!why.empty()) {
        if (OnFolderSkipped) OnFolderSkipped(folder, why);
        return;
    }
    ts_.SetFileMaskCommaText(L"*.*");
    Walk(ts_, IncludeTrailingBackslash(canonical.path), JunkWalkKind::Folder);
}

void JunkScan::WalkPlace(const JunkPlace& place) {
    // The place is never taken as a whole: its rule picks files, which are listed like any other
    // found file and later removed one by one through the gate. A folder that takes every file
    // must be one the gate would walk for removal; a missing folder is simply not on this PC.
    placeFiles_ = placeBytes_ = 0;
    now_ = FileTimeNow();
    for (const auto& spot : place.spots) {
        if (stopped_) break;
        bool exists = false;
        std::wstring folder;
        std::wstring why = CheckJunkPlaceSpot(spot, &exists, &folder);
        if (!exists) continue;
        if (!why.empty()) {
            if (OnFolderSkipped) OnFolderSkipped(spot.folder, why);
            continue;
        }
        std::wstring masks;
        for (const auto& m : spot.masks) masks += (masks.empty() ? L"" : L",") + m;
        ts_.SetFileMaskCommaText(masks);
        ts_.Recursive = spot.subfolders;
        spot_ = &spot;
        struct Reset {
            JunkScan& s;
            ~Reset() {
                s.spot_ = nullptr;
                s.ts_.Recursive = true;
            }
        } reset{*this};
        Walk(ts_, IncludeTrailingBackslash(folder), JunkWalkKind::Place);
    }
    if (!stopped_ && OnPlaceDone) OnPlaceDone(place, placeFiles_, placeBytes_);
}

void JunkScan::Walk(TTreeScanner& scanner, const std::wstring& root, JunkWalkKind kind) {
    scanner.InitialDirectory = root;
    root_ = root;
    walked_.push_back(root);
    scanner.OnSearchDone = [this, kind](TTreeScanner& s) {
        // The files of this walk still being tested are listed before its end is reported.
        tester_.Finish([this](RuleWorker::File& f) { List(f); },
                       [this, &s] {
                           Pump(false);
                           return s.KeepScanning;
                       });
        if (OnWalkDone) OnWalkDone(s.InitialDirectory, kind);
    };
    scanner.Scan();
}

void JunkScan::Advance() {
    ++position_;
    if (OnProgress) OnProgress(position_);
}

// The scanners pump at most every 10 ms at a folder; the file handlers every 15 ms.
void JunkScan::Pump(bool always) {
    if (!pumpThrottle_.Due(always)) return;
    tester_.Flush();
    TakeTested();
    if (OnPump) OnPump();
    if (StopRequested && StopRequested()) Stop();
}

void JunkScan::FileFound(TTreeScanner& s, bool zero) {
    Pump(false);
    if (!s.KeepScanning) return;
    const std::wstring& path = s.FileFound();
    if (zero) {
        // The excluded folders do not apply to zero-length files.
        if (filter_.InMoveFolder(path, true)) return;
        if (s.FileSize64() != 0) return;
    } else {
        if (spot_ && !spot_->OldEnough(s.FileLastWrite(), now_)) return;
        if (filter_.InExcludedFolder(path)) return;
        if (filter_.InMoveFolder(path, false)) return;
    }
    if (IsListed(path)) return;   // before the rules: they open the file
    Offer(s);
}

void JunkScan::Offer(const TTreeScanner& s) {
    RuleWorker::File f{s.FileFound(), s.FileAttributes(), s.FileSize64(), s.FileLastWrite(), root_};
    if (!filter_.OpensFiles()) {
        if (!filter_.Restricted(f.path, f.attributes)) List(f);
        return;
    }
    tester_.Push(std::move(f));
    TakeTested();
}

void JunkScan::TakeTested() {
    tester_.TakeTested([this](RuleWorker::File& f) { List(f); });
}

void JunkScan::List(RuleWorker::File& f) {
    if (stopped_) return;   // a stopped scan lists nothing more, not even files tested before
    auto [it, added] = listed_.emplace(UpperCase(f.path), Listed{f.root, f.attributes});
    if (!added) return;
    if (spot_) {
        ++placeFiles_;
        placeBytes_ += f.size;
    }
    if (OnFileFound) OnFileFound(JunkFile{f.path, f.attributes, f.size, f.lastWrite, f.root});
}
