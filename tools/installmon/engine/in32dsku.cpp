#include "tools/installmon/engine/in32dsku.h"
#include <algorithm>
#include "core/errors.h"
#include "core/paths.h"

namespace {

constexpr int kMaxDepth = 200;   // the depth character stays one byte

struct DirEntry {
    std::wstring name;
    bool folder;
    std::string signature;
};

std::wstring WalkBase(const std::wstring& root) {
    // "C:\" is walked as "C:" so that paths read "C:" + "\" + name.
    return root.size() == 3 ? root.substr(0, 2) : ExcludeTrailingBackslash(root);
}

// Lists a folder: every file and folder, hidden and system ones included, not "." names.
// A folder that cannot be listed gives nothing.
template <typename Fn>
void ListFolder(const std::wstring& folder, Fn&& fn) {
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH));
    if (!h.valid()) return;
    do {
        if (fd.dwFileAttributes & 0x8 /* volume label */) continue;
        fn(fd);
    } while (::FindNextFileW(h.get(), &fd));
}

bool IsFolder(const WIN32_FIND_DATAW& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
// A folder that is a link elsewhere (a junction or a symbolic link) is recorded but not entered:
// it may point back up the tree or at another drive.
bool IsLink(const WIN32_FIND_DATAW& fd) { return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

class DiskWriter {
public:
    DiskWriter(LineWriter& out, const SnapshotEvents& events) : out_(out), events_(events), bias_(LocalTimeBias()) {}
    bool aborted = false;

    void Walk(const std::wstring& folder, int depth) {
        if (depth <= 3) events_.Progress(L"Recording directory:", ShortenPath(folder));
        if (events_.Aborted()) {
            aborted = true;
            return;
        }
        std::vector<DirEntry> entries;
        ListFolder(folder, [&](const WIN32_FIND_DATAW& fd) {
            if (fd.cFileName[0] == L'.') return;
            entries.push_back({fd.cFileName, IsFolder(fd) && !IsLink(fd), DiskSignature(fd.ftLastWriteTime, fd.nFileSizeLow, bias_)});
        });
        std::sort(entries.begin(), entries.end(),
                  [](const DirEntry& a, const DirEntry& b) { return CompareNames(a.name, b.name) < 0; });
        std::string line;
        for (const DirEntry& e : entries) {
            line.assign(1, static_cast<char>('0' + depth));
            line += e.signature;
            line += ToUtf8(e.name);
            out_.WriteLine(line);
            if (e.folder && depth < kMaxDepth) {
                Walk(folder + L"\\" + e.name, depth + 1);
                if (aborted) return;
            }
        }
    }

private:
    LineWriter& out_;
    const SnapshotEvents& events_;
    int64_t bias_;
};

// One snapshot file during a merge: the current entry as a list of names from the drive root.
// The reader looks one line ahead, so that it knows a folder that has entries.
class DiskReader {
public:
    explicit DiskReader(const std::wstring& path) : in_(path) { havePending_ = ReadLine(pending_); }
    int depth = 0;                       // -1 at the end of the file, 0 on a drive line
    std::vector<std::wstring> names;     // [0] the drive root, then one name per level
    std::string signature = "    ";
    bool hasEntries = false;             // the next line lies inside this entry

    bool AtEnd() const { return depth < 0; }

    void Next() {
        if (!havePending_) {
            names.clear();
            depth = -1;
            hasEntries = false;
            return;
        }
        line_.swap(pending_);
        havePending_ = ReadLine(pending_);
        int c = static_cast<unsigned char>(line_[0]) - '0';
        if (c <= 0) {
            names.assign(1, IncludeTrailingBackslash(FromUtf8(line_.data() + 1, line_.size() - 1)));
            signature.clear();
            depth = 0;
        } else {
            if (line_.size() < 5 || names.empty()) throw KesError(L"The disk snapshot is damaged.");
            signature.assign(line_, 1, 4);
            // Keep the drive root and the c - 1 folders above the entry.
            names.resize(std::min<size_t>(names.size(), static_cast<size_t>(c)));
            while (names.size() < static_cast<size_t>(c)) names.emplace_back();   // a gap in a damaged file
            names.push_back(FromUtf8(line_.data() + 5, line_.size() - 5));
            depth = c;
        }
        hasEntries = havePending_ && static_cast<unsigned char>(pending_[0]) - '0' > depth;
    }

    std::wstring Path() const {
        if (names.empty()) return L"";
        std::wstring p = names[0];
        for (size_t i = 1; i < names.size(); ++i) {
            if (i > 1) p += L'\\';
            p += names[i];
        }
        return p;
    }

private:
    bool ReadLine(std::string& line) {
        while (in_.Next(line))
            if (!line.empty()) return true;
        return false;
    }
    LineReader in_;
    std::string line_, pending_;
    bool havePending_ = false;
};

// -1: A comes first (only in the before file), 1: B comes first, 0: the same entry.
int CompareEntries(const DiskReader& a, const DiskReader& b) {
    if (b.depth > a.depth) return 1;
    if (a.depth > b.depth) return -1;
    for (size_t i = 0; i < a.names.size() && i < b.names.size(); ++i) {
        if (a.names[i] == b.names[i]) continue;
        int r = CompareNames(a.names[i], b.names[i]);
        if (r != 0) return r < 0 ? -1 : 1;
    }
    return 0;
}

void FindNewer(const std::wstring& folder, uint64_t startTime, std::vector<std::wstring>& result,
               const SnapshotEvents& events, int depth) {
    events.Progress(L"Time-checking directory:", ShortenPath(folder));
    auto newer = [startTime](const WIN32_FIND_DATAW& fd) {
        uint64_t created = FileTimeValue(fd.ftCreationTime), written = FileTimeValue(fd.ftLastWriteTime);
        return (created != 0 && created > startTime) || (written != 0 && written > startTime);
    };
    std::vector<std::wstring> folders;
    ListFolder(folder, [&](const WIN32_FIND_DATAW& fd) {
        std::wstring path = folder + L"\\" + fd.cFileName;
        if (IsFolder(fd)) {
            if (fd.cFileName[0] == L'.') return;
            if (newer(fd)) result.push_back(path);
            if (!IsLink(fd)) folders.push_back(std::move(path));
        } else if (newer(fd)) {
            result.push_back(std::move(path));
        }
    });
    if (depth >= kMaxDepth) return;
    for (const std::wstring& f : folders) FindNewer(f, startTime, result, events, depth + 1);
}

}  // namespace

std::string DiskSignature(const FILETIME& lastWrite, uint32_t sizeLow) {
    return DiskSignature(lastWrite, sizeLow, LocalTimeBias());
}

int64_t LocalTimeBias() {
    // The platform converts with the bias in force now, whatever the date: so does one value.
    FILETIME utc{0, 0x01D00000u}, local{};
    if (!::FileTimeToLocalFileTime(&utc, &local)) return 0;
    return static_cast<int64_t>(FileTimeValue(local) - FileTimeValue(utc));
}

std::string DiskSignature(const FILETIME& lastWrite, uint32_t sizeLow, int64_t bias) {
    uint64_t t = FileTimeValue(lastWrite) + static_cast<uint64_t>(bias);
    FILETIME local{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    SYSTEMTIME st{};
    uint32_t packed = 0;
    // The packed DOS form covers 1980 to 2107; other times pack as 0.
    if (::FileTimeToSystemTime(&local, &st) && st.wYear >= 1980 && st.wYear <= 2107) {
        uint32_t date = (uint32_t(st.wYear - 1980) << 9) | (uint32_t(st.wMonth) << 5) | st.wDay;
        uint32_t time = (uint32_t(st.wHour) << 11) | (uint32_t(st.wMinute) << 5) | (st.wSecond / 2u);
        packed = (date << 16) | time;
    }
    uint32_t v = packed ^ sizeLow;
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) {
        unsigned char b = static_cast<unsigned char>(v >> (8 * i));
        if (b == 0 || b == 8 || b == 9 || b == 10 || b == 13 || b == 26) b = static_cast<unsigned char>(b + 32);
        s[static_cast<size_t>(i)] = static_cast<char>(b);
    }
    return s;
}

bool WriteDiskSnapshot(const std::wstring& fileName, std::vector<std::wstring> drives, const SnapshotEvents& events) {
    LineWriter out(fileName);
    DiskWriter writer(out, events);
    for (const std::wstring& root : drives) {
        if (events.Aborted()) {
            writer.aborted = true;
            break;
        }
        out.WriteLine(L"0" + root);
        writer.Walk(WalkBase(root), 1);
        if (writer.aborted) break;
    }
    out.Close();
    return !writer.aborted;
}

bool CompareDiskSnapshots(const std::wstring& before, const std::wstring& after, std::vector<std::wstring>& added,
                          std::vector<std::wstring>& deleted, std::vector<std::wstring>& changed,
                          const SnapshotEvents& events) {
    added.clear();
    deleted.clear();
    changed.clear();
    DiskReader a(before), b(after);
    a.Next();
    b.Next();
    // Progress and the abort check every few hundred entries: the merge itself is much faster
    // than a look at the message queue.
    for (unsigned n = 0; !a.AtEnd() || !b.AtEnd(); ++n) {
        if (n % 256 == 0) {
            if (a.depth >= 0 && a.depth <= 2) events.Progress(L"Comparing directory:", ShortenPath(a.Path()));
            if (events.Aborted()) return false;
        }
        int r = a.AtEnd() ? 1 : b.AtEnd() ? -1 : CompareEntries(a, b);
        if (r < 0) {
            deleted.push_back(a.Path());
            a.Next();
        } else if (r > 0) {
            added.push_back(b.Path());
            b.Next();
        } else {
            // A folder's own time changes with its contents, which are reported themselves.
            if (a.signature != b.signature && !(a.hasEntries && b.hasEntries)) changed.push_back(a.Path());
            a.Next();
            b.Next();
        }
    }
    return true;
}

bool FindNewerEntries(std::vector<std::wstring>& result, uint64_t startTime, std::vector<std::wstring> drives,
                      const SnapshotEvents& events) {
    for (const std::wstring& root : drives) {
        FindNewer(WalkBase(root), startTime, result, events, 1);
        if (events.Aborted()) return false;
    }
    return true;
}

std::wstring ShortenPath(const std::wstring& path) {
    if (path.size() < 30) return path;
    size_t slash = path.rfind(L'\\');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    std::wstring dir = slash == std::wstring::npos ? L"" : path.substr(0, slash == 2 ? 3 : slash);
    long budget = 27 - static_cast<long>(name.size());
    while (static_cast<long>(dir.size()) > budget && dir.size() > 3) {
        size_t up = dir.rfind(L'\\');
        if (up == std::wstring::npos) break;
        dir = up == 2 ? dir.substr(0, 3) : dir.substr(0, up);   // "C:\x" goes up to "C:\"
    }
    std::wstring result = dir.size() == 3 && dir[1] == L':' ? dir.substr(0, 2) + L"..\\" + name
                                                            : dir + L"\\..\\" + name;
    if (result.size() > 30) result = result.substr(0, 27) + L"...";
    return result;
}
