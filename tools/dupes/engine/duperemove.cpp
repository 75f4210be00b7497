#include "tools/dupes/engine/duperemove.h"
#include <algorithm>
#include "core/common.h"
#include "core/paths.h"

namespace {

bool StatFile(const std::wstring& path, uint64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fa) ||
        (fa.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    size = (static_cast<uint64_t>(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
    return true;
}

}  // namespace

std::vector<RemovalDecision> PlanRemoval(const std::vector<ResultRow>& rows, const std::vector<size_t>& selected,
                                         bool reloaded) {
    std::vector<size_t> sel;
    for (size_t r : selected)
        if (r < rows.size() && rows[r].Kind() == RowKind::File) sel.push_back(r);
    std::sort(sel.begin(), sel.end());
    sel.erase(std::unique(sel.begin(), sel.end()), sel.end());

    std::vector<RemovalDecision> out;
    std::vector<bool> planned(rows.size(), false);
    for (size_t r : sel) {
        if (planned[r]) continue;
        size_t first = 0, last = 0;
        GroupRange(rows, r, first, last);
        if (last <= first) {   // a file row outside any group: nothing to keep it against
            planned[r] = true;
            uint64_t size = 0;
            bool exists = StatFile(Trim(rows[r].caption), size);
            out.push_back({r, Trim(rows[r].caption), size, exists ? RemovalVerdict::KeptUnverified : RemovalVerdict::Gone});
            continue;
        }
        struct Member {
            size_t row;
            std::wstring path;
            uint64_t size = 0;
            bool exists = false, selected = false;
        };
        std::vector<Member> members;
        for (size_t i = first + 1; i < last; ++i) {
            Member m{i, Trim(rows[i].caption)};
            m.exists = StatFile(m.path, m.size);
            m.selected = std::binary_search(sel.begin(), sel.end(), i);
            members.push_back(m);
            if (m.selected) planned[i] = true;
        }
        std::vector<const Member*> keepers;
        for (const auto& m : members)
            if (m.exists && !m.selected) keepers.push_back(&m);
        std::vector<RemovalDecision> group;
        for (const auto& m : members) {
            if (!m.selected) continue;
            RemovalDecision d{m.row, m.path, m.size, RemovalVerdict::Remove};
            if (!m.exists) {
                d.verdict = RemovalVerdict::Gone;
            } else if (keepers.empty()) {
                d.verdict = RemovalVerdict::KeptLastCopy;
                keepers.push_back(&m);
            } else {
                const std::optional<FileId> mine = ReachedFileId(m.path);
                bool verified = false;
                for (const Member* k : keepers) {
                    if (k->size != m.size || SameText(k->path, m.path)) continue;
                    // Another name of the same file (another drive letter, a link) is no second copy.
                    const std::optional<FileId> theirs = mine ? ReachedFileId(k->path) : std::nullopt;
                    if (!theirs || *theirs == *mine) continue;
                    if (reloaded && !FilesEqual(m.path, k->path)) continue;
                    verified = true;
                    break;
                }
                if (!verified) d.verdict = RemovalVerdict::KeptUnverified;
            }
            group.push_back(d);
        }
        out.insert(out.end(), group.begin(), group.end());
    }
    std::sort(out.begin(), out.end(), [](const RemovalDecision& a, const RemovalDecision& b) { return a.row < b.row; });
    return out;
}

bool IsRunnableFile(const std::wstring& path) {
    static const wchar_t* kinds[] = {L".exe", L".bat", L".cmd", L".com", L".pif", L".scr", L".lnk", L".url",
                                     L".vbs", L".vbe", L".js",  L".jse", L".wsf", L".wsh", L".hta", L".msi",
                                     L".msp", L".cpl", L".reg", L".inf", L".scf", L".jar", L".ps1", L".application"};
    std::wstring ext = LowerCase(ExtractFileExt(Trim(path)));
    for (const wchar_t* k : kinds)
        if (ext == k) return true;
    return false;
}
