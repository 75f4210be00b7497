#include "core/wholefile.h"
#include <algorithm>
#include <atomic>
#include <cwchar>
#include "core/errors.h"
#include "core/text.h"

namespace {

std::atomic<unsigned> g_serial{0};

// Tests of the program killed while it writes make the writes slow with this variable: a pause
// of that many milliseconds after each piece and before the file takes its place.
DWORD TestPauseMs() {
    static const DWORD pause = [] {
        wchar_t buf[16];
        DWORD n = ::GetEnvironmentVariableW(L"KES_TEST_WHOLE_FILE_PAUSE_MS", buf, 16);
        return n > 0 && n < 16 ? static_cast<DWORD>(std::wcstoul(buf, nullptr, 10)) : 0;
    }();
    return pause;
}

// Temporary files of `path` whose writer was ended before it finished: their process is gone.
void RemoveLeftTempFiles(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return;
    const std::wstring folder = path.substr(0, slash + 1);
    const size_t nameLength = path.size() - slash - 1;
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileExW((path + L".~*.tmp").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
    if (!h.valid()) return;
    do {
        std::wstring name = fd.cFileName;
        // The platform's search also matches short aliases: only "<name>.~<pid>-<n>.tmp" counts.
        if (name.size() <= nameLength + 2 || name.compare(nameLength, 2, L".~") != 0 ||
            !SameText(name.substr(0, nameLength), path.substr(slash + 1)))
            continue;
        // Only a plain file of exactly that form, never a folder or a link of that name.
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        wchar_t* end = nullptr;
        unsigned long pid = std::wcstoul(name.c_str() + nameLength + 2, &end, 16);
        if (!end || *end != L'-') continue;
        const wchar_t* serial = end + 1;
        std::wcstoul(serial, &end, 10);
        if (end == serial || std::wstring(end) != L".tmp") continue;
        UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
        bool alive = process.valid() && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
        if (!alive && pid != ::GetCurrentProcessId()) ::DeleteFileW((folder + name).c_str());
    } while (::FindNextFileW(h.get(), &fd));
}

}  // namespace

WholeFileWriter::WholeFileWriter(std::wstring path) : path_(std::move(path)) {
    wchar_t suffix[48];
    std::swprintf(suffix, 48, L".~%lx-%u.tmp", static_cast<unsigned long>(::GetCurrentProcessId()), ++g_serial);
    temp_ = path_ + suffix;
    RemoveLeftTempFiles(path_);
    file_.reset(::CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file_) ThrowSystemError(L"Cannot write the file " + path_, ::GetLastError());
}

WholeFileWriter::~WholeFileWriter() {
    if (committed_) return;
    file_.reset();
    ::DeleteFileW(temp_.c_str());
}

void WholeFileWriter::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    const size_t piece = TestPauseMs() ? (64u << 10) : (16u << 20);
    while (size > 0) {
        DWORD want = static_cast<DWORD>(std::min(size, piece)), done = 0;
        if (!::WriteFile(file_.get(), p, want, &done, nullptr) || done == 0) {
            DWORD code = ::GetLastError();
            ThrowSystemError(L"Cannot write the file " + path_, code ? code : ERROR_DISK_FULL);
        }
        p += done;
        size -= done;
        if (DWORD pause = TestPauseMs()) ::Sleep(pause);
    }
}

void WholeFileWriter::Commit() {
    if (committed_) return;
    if (!::FlushFileBuffers(file_.get())) ThrowSystemError(L"Cannot write the file " + path_, ::GetLastError());
    file_.reset();
    if (DWORD pause = TestPauseMs()) ::Sleep(pause);
    DWORD code = 0;
    if (!ReplaceFileWhole(temp_, path_, &code)) ThrowSystemError(L"Cannot replace the file " + path_, code);
    committed_ = true;
}

bool WriteFileWhole(const std::wstring& path, const std::string& bytes, std::wstring& error) {
    try {
        WholeFileWriter out(path);
        out.Write(bytes.data(), bytes.size());
        out.Commit();
        return true;
    } catch (const KesError& e) {
        error = e.message();
        return false;
    }
}

bool ReplaceFileWhole(const std::wstring& finished, const std::wstring& target, DWORD* error) {
    // A rename within one folder: the target is the old file or the new one at every moment.
    if (::MoveFileExW(finished.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    if (error) *error = ::GetLastError();
    return false;
}
