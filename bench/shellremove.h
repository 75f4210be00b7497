// The platform's own removal, for the benchmarks to measure against: the shell's delete of many
// files in one call, to the recycle bin or for good. Deliberately outside the removal gate (it is
// the measure the gate is weighed against): callers hand it only files they have just made.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <string>
#include <vector>

namespace bench {

inline void ShellRemove(const std::vector<std::wstring>& files, bool recycle) {
    std::wstring from;
    for (const auto& f : files) {
        from += f;
        from.push_back(L'\0');
    }
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | (recycle ? FOF_ALLOWUNDO : 0);
    ::SHFileOperationW(&op);
}

}  // namespace bench
