#include "core/proclock.h"
#include <cwchar>
#include "core/text.h"

std::wstring ProcessLockObjectName(const std::wstring& name) {
    std::wstring upper = UpperCase(name);
    // A backslash would name an object folder; long names are hashed to stay within the limit.
    for (auto& c : upper)
        if (c == L'\\') c = L'/';
    if (upper.size() > 160) {
        unsigned long long h = 1469598103934665603ull;
        for (wchar_t c : upper) h = (h ^ static_cast<unsigned long long>(c)) * 1099511628211ull;
        wchar_t buf[24];
        std::swprintf(buf, 24, L"%016llx", h);
        upper = upper.substr(upper.size() - 120) + L"#" + buf;
    }
    return L"Local\\Kestrune." + upper;
}

ProcessLock::ProcessLock(const std::wstring& name, DWORD timeoutMs) {
    mutex_.reset(::CreateMutexW(nullptr, FALSE, ProcessLockObjectName(name).c_str()));
    if (!mutex_) return;
    DWORD rc = ::WaitForSingleObject(mutex_.get(), timeoutMs);
    // An abandoned lock (its holder was ended) is taken over: what it guarded is whole, since
    // every step under it is one write or one registry value.
    held_ = rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED;
}

ProcessLock::~ProcessLock() {
    if (held_) ::ReleaseMutex(mutex_.get());
}
