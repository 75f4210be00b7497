#include "scan/TreeScan.h"
#include <algorithm>
#include "core/pump.h"
#include "core/text.h"
#include "core/fileid.h"
#include "core/winhandle.h"
#include <cwchar>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr size_t kListBufferBytes = 64u << 10;

}  // namespace

bool SortedTextList::Add(const std::wstring& s) {
    auto it = std::lower_bound(items_.begin(), items_.end(), s,
                               [](const std::wstring& x, const std::wstring& y) { return CompareTextLocale(x, y) < 0; });
    if (it != items_.end() && CompareTextLocale(*it, s) == 0) return false;
    items_.insert(it, s);
    return true;
}

std::vector<std::wstring> ParseCommaText(const std::wstring& text) {
    std::vector<std::wstring> out;
    const size_t n = text.size();
    size_t p = 0;
    auto blank = [&](size_t i) { return i < n && text[i] >= 1 && text[i] <= 32; };
    while (blank(p)) ++p;
    while (p < n && text[p] != L'\0') {
        std::wstring item;
        if (text[p] == L'"') {
            ++p;
            while (p < n) {
                if (text[p] == L'"') {
                    if (p + 1 < n && text[p + 1] == L'"') {
                        item += L'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            size_t start = p;
            while (p < n && text[p] > 32 && text[p] != L',') ++p;
            item.assign(text, start, p - start);
        }
        out.push_back(item);
        while (blank(p)) ++p;
        if (p < n && text[p] == L',') {
            ++p;
            while (blank(p)) ++p;
        }
    }
    return out;
}

std::wstring JoinCommaText(const std::vector<std::wstring>& items) {
    std::wstring out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += L',';
        const std::wstring& s = items[i];
        bool quote = false;
        for (wchar_t c : s) quote = quote || c <= L' ' || c == L'"' || c == L',';
        if (!quote) {
            out += s;
            continue;
        }
        out += L'"';
        for (wchar_t c : s) {
            if (c == L'"') out += L'"';
            out += c;
        }
        out += L'"';
    }
    return out;
}

// --- the scanner --------------------------------------------------------------------------------

std::wstring TTreeScanner::FileMask() const { return masks_.Empty() ? std::wstring() : masks_[0]; }

void TTreeScanner::SetFileMask(const std::wstring& mask) {
    if (searchInProgress_) return;
    masks_.Clear();
    masks_.Add(mask);
}

std::wstring TTreeScanner::FileMaskCommaText() const { return JoinCommaText(masks_.Items()); }

void TTreeScanner::SetFileMaskCommaText(const std::wstring& text) {
    if (searchInProgress_) return;
    masks_.Clear();
    for (const auto& m : ParseCommaText(text)) masks_.Add(m);
}

bool TTreeScanner::Matches(const std::wstring& upperName) const {
    if (matchAll_) return true;
    for (const auto& m : upperMasks_)
        if (MatchUpperMask(upperName.data(), upperName.size(), m.data(), m.size())) return true;
    return false;
}

void TTreeScanner::Pump() {
    if (PumpIntervalMs) {
        pumpThrottle_.SetInterval(PumpIntervalMs);
        if (!pumpThrottle_.Due()) return;
    }
    if (OnPumpMessages) {
        OnPumpMessages();
        return;
    }
    PumpMessages();
}

void TTreeScanner::Scan() {
    struct InProgress {
        bool& flag;
        explicit InProgress(bool& f) : flag(f) { flag = true; }
        ~InProgress() { flag = false; }
    } guard(searchInProgress_);
    fileFound_.clear();
    fileSize_ = 0;
    fileSize64_ = 0;
    fileAttributes_ = 0;
    if (InitialDirectory.empty()) {
        DWORD n = ::GetCurrentDirectoryW(0, nullptr);
        std::wstring cur(n, L'\0');
        n = ::GetCurrentDirectoryW(n, cur.data());
        cur.resize(n);
        InitialDirectory = cur;
    }
    if (InitialDirectory.empty() || InitialDirectory.back() != L'\\') InitialDirectory += L'\\';

    matchAll_ = false;
    upperMasks_.clear();
    for (const auto& m : masks_.Items()) {
        if (IsMatchAllMask(m)) matchAll_ = true;
        upperMasks_.push_back(UpperCase(m));
    }

    KeepScanning = true;
    pumpThrottle_.Restart();
    Walk(InitialDirectory);
    searchInProgress_ = false;
    Fire(OnSearchDone);
}

namespace {

// Sorts a folder's names as CompareTextLocale orders them (equal names keep their listing order)
// and keeps the first of equal names. Each name's sort key is made once, which costs about one
// comparison; a system that gives no key is asked to compare.
template <class T, class TextOf>
void SortUniqueLocale(std::vector<T>& items, TextOf textOf) {
    const size_t n = items.size();
    if (n < 2) return;
    // The keys one after another in one text.
    std::string keys, key;
    std::vector<std::pair<size_t, size_t>> spans(n);
    bool keyed = true;
    for (size_t i = 0; i < n && keyed; ++i) {
        const std::wstring& t = textOf(items[i]);
        keyed = LocaleSortKey(t.data(), t.size(), key);
        spans[i] = {keys.size(), key.size()};
        keys += key;
    }
    auto keyOf = [&](size_t i) { return std::string_view(keys.data() + spans[i].first, spans[i].second); };
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    auto compare = [&](size_t a, size_t b) {
        if (keyed) return keyOf(a).compare(keyOf(b));
        return CompareTextLocale(textOf(items[a]), textOf(items[b]));
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return compare(a, b) < 0; });
    std::vector<size_t> kept;
    kept.reserve(n);
    for (size_t i : order)
        if (kept.empty() || compare(kept.back(), i) != 0) kept.push_back(i);
    std::vector<T> sorted;
    sorted.reserve(kept.size());
    for (size_t i : kept) sorted.push_back(std::move(items[i]));
    items.swap(sorted);
}

}  // namespace

void TTreeScanner::Walk(const std::wstring& folder) {
    Pump();
    if (!KeepScanning) return;
    fileSize_ = 0;
    fileSize64_ = 0;
    fileAttributes_ = FILE_ATTRIBUTE_DIRECTORY;
    fileFound_ = folder;
    // The folder opened before its event: its identity is known there, and the listing goes
    // through the same handle.
    UniqueHandle dir;
    folderIndexKnown_ = false;
    if (FolderIdentity) {
        dir.reset(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (dir.valid()) folderIndexKnown_ = FileIndexOf(dir.get(), folderIndex_);
    }
    Fire(OnDirectoryFound);

    // One listing of the folder gives both its subfolders and its files.
    std::vector<std::wstring> subNames;   // name + backslash
    std::vector<FoundFile> files;
    const bool wantFiles = !upperMasks_.empty();
    listingOpened_ = false;
    notedFileListed_ = false;
    const int noted = static_cast<int>(NoteFileNamed.size());
    std::wstring upper;
    auto entry = [&](const wchar_t* name, size_t len, DWORD a, uint64_t size, const FILETIME& lastWrite, uint64_t index) {
        if (noted && !(a & FILE_ATTRIBUTE_DIRECTORY) && !notedFileListed_ &&
            ::CompareStringOrdinal(name, static_cast<int>(len), NoteFileNamed.c_str(), noted, TRUE) == CSTR_EQUAL)
            notedFileListed_ = true;
        if (a & FILE_ATTRIBUTE_DIRECTORY) {
            if (name[0] == L'.' && (len == 1 || (len == 2 && name[1] == L'.'))) return;
            if (a & FILE_ATTRIBUTE_SYSTEM) return;
            if ((a & FILE_ATTRIBUTE_HIDDEN) && !FindHiddenFolders) return;
            // Junctions, symbolic links and mount points lead out of the chosen tree.
            if (a & FILE_ATTRIBUTE_REPARSE_POINT) return;
            subNames.push_back(std::wstring(name, len) + L'\\');
            return;
        }
        if (!wantFiles) return;
        if (a & 0x8) return;   // volume label
        if ((a & FILE_ATTRIBUTE_HIDDEN) && !FindHiddenFiles) return;
        if (!matchAll_) {
            upper.assign(name, len);
            UpperCaseInPlace(upper);
            if (!Matches(upper)) return;
        }
        files.push_back({std::wstring(name, len), size, a, lastWrite, index});
    };
    bool listed = false;
    if (dir.valid()) {
        // Through the folder's handle; a system that cannot list this way is asked as below.
        if (listBuffer_.size() < kListBufferBytes) listBuffer_.resize(kListBufferBytes);
        // The listing that also gives each file's index (the handle is new: it starts at the
        // folder's first entry).
        for (;;) {
            if (!::GetFileInformationByHandleEx(dir.get(), FileIdBothDirectoryInfo, listBuffer_.data(),
                                                static_cast<DWORD>(listBuffer_.size()))) {
                DWORD e = ::GetLastError();
                listed = listed || e == ERROR_NO_MORE_FILES;
                break;
            }
            listed = true;
            for (size_t at = 0;;) {
                const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listBuffer_.data() + at);
                FILETIME lw{static_cast<DWORD>(info->LastWriteTime.LowPart), static_cast<DWORD>(info->LastWriteTime.HighPart)};
                entry(info->FileName, info->FileNameLength / sizeof(wchar_t), info->FileAttributes,
                      static_cast<uint64_t>(info->EndOfFile.QuadPart), lw, static_cast<uint64_t>(info->FileId.QuadPart));
                if (!info->NextEntryOffset) break;
                at += info->NextEntryOffset;
            }
        }
        if (!listed) {
            subNames.clear();
            files.clear();
            notedFileListed_ = false;
        }
        listingOpened_ = listed;
        dir.reset();
    }
    if (!listed) {
        WIN32_FIND_DATAW fd;
        FindHandle h(::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                        nullptr, FIND_FIRST_EX_LARGE_FETCH));
        listingOpened_ = h.valid();
        if (h.valid()) {
            do {
                entry(fd.cFileName, std::wcslen(fd.cFileName), fd.dwFileAttributes,
                      (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow, fd.ftLastWriteTime, 0);
            } while (::FindNextFileW(h.get(), &fd));
        }
    }

    if (SortNames) {
        SortUniqueLocale(files, [](const FoundFile& f) -> const std::wstring& { return f.path; });
        SortUniqueLocale(subNames, [](const std::wstring& name) -> const std::wstring& { return name; });
    }

    if (OnDirectoryListed) {
        fileFound_ = folder;
        Fire(OnDirectoryListed);
    }
    for (const auto& f : files) {
        fileFound_.assign(folder).append(f.path);
        fileSize64_ = f.size;
        fileSize_ = static_cast<int32_t>(static_cast<uint32_t>(f.size & 0xFFFFFFFFu));
        fileAttributes_ = f.attributes;
        fileLastWrite_ = f.lastWrite;
        fileIndex_ = f.index;
        Fire(OnFileFound);
    }
    fileSize_ = 0;
    fileSize64_ = 0;
    fileIndex_ = 0;

    for (const auto& s : subNames) {
        if (Recursive) {
            Walk(folder + s);
        } else {
            fileFound_ = folder + s;
            fileAttributes_ = FILE_ATTRIBUTE_DIRECTORY;
            Fire(OnDirectoryFound);
        }
    }
    Fire(OnDirectoryDone);
}
