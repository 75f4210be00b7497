// Starting the monitored installer and waiting for it on a worker thread.
#pragma once
#include <windows.h>
#include <string>
#include "core/winhandle.h"

// Starts the installer: its path quoted on the command line (it may hold blanks), followed by a
// blank and the arguments when there are any; its own folder as working folder; detached, at
// normal priority. Answers the process handle, or an empty handle with the error code.
UniqueHandle LaunchInstaller(const std::wstring& program, const std::wstring& arguments, DWORD& error);

// Waits for a process on a worker thread and posts `message` to `notify` on the thread that owns
// that window when the process has ended. The object owns the process handle. Destroying it
// while the process still runs stops the wait without a notice, so no notice ever reaches a
// window that is gone.
class TProcDoneThread {
public:
    TProcDoneThread(UniqueHandle process, HWND notify, UINT message);
    ~TProcDoneThread();
    TProcDoneThread(const TProcDoneThread&) = delete;
    TProcDoneThread& operator=(const TProcDoneThread&) = delete;
    // The process has ended (the notice is posted or on its way).
    bool Finished() const { return ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; }
private:
    static DWORD WINAPI Body(void* self);
    UniqueHandle process_, cancel_, thread_;
    HWND notify_;
    UINT message_;
};
