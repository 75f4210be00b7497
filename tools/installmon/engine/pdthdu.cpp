#include "tools/installmon/engine/pdthdu.h"
#include "core/paths.h"

UniqueHandle LaunchInstaller(const std::wstring& program, const std::wstring& arguments, DWORD& error) {
    error = 0;
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    std::wstring folder = ExcludeTrailingBackslash(ExtractFilePath(program));
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS | NORMAL_PRIORITY_CLASS,
                          nullptr, folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        error = ::GetLastError();
        return UniqueHandle();
    }
    ::CloseHandle(pi.hThread);
    return UniqueHandle(pi.hProcess);
}

TProcDoneThread::TProcDoneThread(UniqueHandle process, HWND notify, UINT message)
    : process_(std::move(process)), cancel_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), notify_(notify),
      message_(message) {
    thread_.reset(::CreateThread(nullptr, 0, &TProcDoneThread::Body, this, 0, nullptr));
}

TProcDoneThread::~TProcDoneThread() {
    if (cancel_) ::SetEvent(cancel_.get());
    if (thread_) ::WaitForSingleObject(thread_.get(), INFINITE);
}

DWORD WINAPI TProcDoneThread::Body(void* self) {
    auto* t = static_cast<TProcDoneThread*>(self);
    HANDLE waits[2] = {t->process_.get(), t->cancel_.get()};
    if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0)
        ::PostMessageW(t->notify_, t->message_, 0, 0);
    return 0;
}
