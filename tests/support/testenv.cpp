#include "tests/support/testenv.h"
#include <gtest/gtest.h>
#include <atomic>
#include <fstream>
#include <vector>
#include "core/paths.h"
#include "core/registry.h"
#include "core/text.h"

namespace kestest {

static std::atomic<int> g_counter{0};

static void MakeDirs(const std::wstring& folder) {
    std::wstring acc;
    for (size_t i = 0; i < folder.size(); ++i) {
        acc += folder[i];
        if (folder[i] == L'\\' && acc.size() > 3) ::CreateDirectoryW(acc.c_str(), nullptr);
    }
    ::CreateDirectoryW(folder.c_str(), nullptr);
}

void WriteTextFile(const std::wstring& path, const std::string& content) {
    MakeDirs(ExtractFilePath(path));
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot create " << Narrow(path);
    DWORD written = 0;
    if (!content.empty()) ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(h);
}

std::string ReadTextFile(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::string out;
    char buf[65536];
    DWORD n = 0;
    while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
    ::CloseHandle(h);
    return out;
}

// The exact item, also for names that end in a dot or a blank.
static std::wstring Exact(const std::wstring& path) {
    return path.size() > 2 && path[1] == L':' ? L"\\\\?\\" + path : path;
}

void RemoveTree(const std::wstring& folder) {
    std::wstring f = IncludeTrailingBackslash(folder);
    if (f.size() <= 3) return;  // never a drive root
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((f + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring p = f + name;
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(p);
            } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                ::RemoveDirectoryW(Exact(p).c_str());
            } else {
                ::SetFileAttributesW(Exact(p).c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(Exact(p).c_str());
            }
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(ExcludeTrailingBackslash(folder).c_str());
}

static void EmptyFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L".." || name == L".windows-label") continue;
        std::wstring p = folder + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
        else { ::SetFileAttributesW(Exact(p).c_str(), FILE_ATTRIBUTE_NORMAL); ::DeleteFileW(Exact(p).c_str()); }
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
}

ScratchFolder::ScratchFolder() {
    wchar_t tmp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH, tmp);
    path_ = IncludeTrailingBackslash(tmp) + L"kestest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(++g_counter) + L"-" + std::to_wstring(::GetTickCount()) + L"\\";
    MakeDirs(ExcludeTrailingBackslash(path_));
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::wstring ScratchFolder::WriteFile(const std::wstring& relative, const std::string& content) const {
    std::wstring p = path_ + relative;
    WriteTextFile(p, content);
    return p;
}

std::wstring ScratchFolder::MakeDir(const std::wstring& relative) const {
    std::wstring p = IncludeTrailingBackslash(path_ + relative);
    MakeDirs(ExcludeTrailingBackslash(p));
    return p;
}

ScratchRegistry::ScratchRegistry(bool alsoMachine) {
    base_ = L"Software\\KestruneTests\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(++g_counter);
    userPath_ = base_ + L"\\HKCU";
    user_ = OpenKey(HKEY_CURRENT_USER, userPath_, true, KEY_ALL_ACCESS);
    EXPECT_TRUE(user_) << "cannot create the scratch key";
    if (alsoMachine) machine_ = OpenKey(HKEY_CURRENT_USER, base_ + L"\\HKLM", true, KEY_ALL_ACCESS);
    // The machine key first: once HKCU is redirected the scratch base is out of reach.
    if (machine_) ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_.get());
    ::RegOverridePredefKey(HKEY_CURRENT_USER, user_.get());
}

ScratchRegistry::~ScratchRegistry() {
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (machine_) ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    user_.reset();
    machine_.reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, base_.c_str());
}

PrefixProductKey::PrefixProductKey() {
    mutex_.reset(::CreateMutexW(nullptr, FALSE, L"Local\\KestruneTestProductKey"));
    if (mutex_) ::WaitForSingleObject(mutex_.get(), 600000);
}

PrefixProductKey::~PrefixProductKey() {
    if (mutex_) ::ReleaseMutex(mutex_.get());
}

ExtraDrive::ExtraDrive(wchar_t letter) : letter_(letter) {
    std::wstring name = L"Local\\KestruneTestDrive_" + std::wstring(1, letter);
    mutex_.reset(::CreateMutexW(nullptr, FALSE, name.c_str()));
    if (mutex_) ::WaitForSingleObject(mutex_.get(), 600000);
    // A lock file opened for this process alone holds the drive too: test programs started at
    // the same moment were seen to hold the named mutex both (each emptied the drive under the
    // other's files), and the file system's sharing check does not depend on it.
    const std::wstring lockPath = L"C:\\kestest-drive-" + std::wstring(1, letter) + L".lock";
    for (DWORD waited = 0; waited < 600000; waited += 20) {
        lock_.reset(::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (lock_ || ::GetLastError() != ERROR_SHARING_VIOLATION) break;
        ::Sleep(20);
    }
    EXPECT_TRUE(lock_) << "the lock file of test drive " << static_cast<char>(letter) << ": could not be opened";
    EXPECT_NE(::GetDriveTypeW(root().c_str()), static_cast<UINT>(DRIVE_NO_ROOT_DIR))
        << "test drive " << static_cast<char>(letter) << ": is not mapped (tests/wine-session.sh)";
    EmptyFolder(root());
}

ExtraDrive::~ExtraDrive() {
    EmptyFolder(root());
    lock_.reset();
    if (mutex_) ::ReleaseMutex(mutex_.get());
}

std::wstring ExtraDrive::WriteFile(const std::wstring& relative, const std::string& content) const {
    std::wstring p = root() + relative;
    WriteTextFile(p, content);
    return p;
}

void PumpPending() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    while (!cond()) {
        if (::GetTickCount() - start > timeoutMs) return cond();
        PumpPending();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void SizeForShowcase(HWND window) {
    wchar_t size[16] = L"";
    if (!::GetEnvironmentVariableW(L"KES_SHOW_SIZE", size, 16)) return;
    if (std::wstring(size) == L"max") ::ShowWindow(window, SW_MAXIMIZE);
    else if (std::wstring(size) == L"least") ::SetWindowPos(window, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
    PumpPending();
}

std::wstring TestBinFolder() {
    wchar_t buf[MAX_PATH * 2];
    DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH * 2);
    return ExtractFilePath(std::wstring(buf, n));
}

std::wstring ProductBinFolder() {
    std::wstring t = ExcludeTrailingBackslash(TestBinFolder());
    return ExtractFilePath(t) + L"bin\\";
}

int RunProgram(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs) {
    std::wstring cmd = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -2;
    return WaitForProgram(pi, timeoutMs);
}

int WaitForProgram(PROCESS_INFORMATION& pi, DWORD timeoutMs) {
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    pi.hProcess = pi.hThread = nullptr;
    // Pump while waiting: the child may broadcast messages to top-level windows.
    DWORD start = ::GetTickCount();
    for (;;) {
        HANDLE h = process.get();
        DWORD w = ::MsgWaitForMultipleObjects(1, &h, FALSE, 100, QS_ALLINPUT);
        if (w == WAIT_OBJECT_0) break;
        PumpPending();
        if (::GetTickCount() - start > timeoutMs) {
            ::TerminateProcess(h, 99);
            ::WaitForSingleObject(h, 5000);
            return -1;
        }
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

std::wstring HostRootPathOf(const std::wstring& path) {
    using UnixNameFn = char*(__cdecl*)(const wchar_t*);
    HMODULE k32 = ::GetModuleHandleW(L"kernel32.dll");
    auto toUnix = k32 ? reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(::GetProcAddress(k32, "wine_get_unix_file_name")))
                      : nullptr;
    auto unixOf = [&](const std::wstring& p) {
        char* u = toUnix ? toUnix(p.c_str()) : nullptr;
        std::string s = u ? u : "";
        if (u) ::HeapFree(::GetProcessHeap(), 0, u);
        return s;
    };
    if (unixOf(L"Z:\\") != "/") return L"";
    // The drive letters are links in the prefix: the host's shell tells where they lead. A host
    // program runs beside this one, so its answer is waited for.
    std::string item = unixOf(path.size() > 3 ? ExcludeTrailingBackslash(path) : path);
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring answer = std::wstring(temp) + L"kestest-hostpath-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                          std::to_wstring(g_counter++) + L".txt";
    std::string answerUnix = unixOf(answer);
    if (item.empty() || answerUnix.empty() || item.find('\'') != std::string::npos) return L"";
    std::wstring command = L"Z:\\bin\\sh -c \"readlink -f '" + Widen(item) + L"' > '" + Widen(answerUnix) + L".part' && mv '" +
                           Widen(answerUnix) + L".part' '" + Widen(answerUnix) + L"'\"";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return L"";
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    std::string real;
    for (int i = 0; i < 500 && real.empty(); ++i) {
        real = ReadTextFile(answer);
        if (real.empty()) ::Sleep(20);
    }
    ::DeleteFileW(answer.c_str());   // this helper's own answer file
    while (!real.empty() && (real.back() == '\n' || real.back() == '\r')) real.pop_back();
    if (real.empty() || real[0] != '/') return L"";
    std::wstring out = L"Z:" + Widen(real);
    for (auto& c : out)
        if (c == L'/') c = L'\\';
    if (!path.empty() && path.back() == L'\\' && out.back() != L'\\') out += L'\\';
    return out;
}

std::wstring Widen(const std::string& s) { return FromUtf8(s); }

std::string Narrow(const std::wstring& s) { return ToUtf8(s); }

}  // namespace kestest
