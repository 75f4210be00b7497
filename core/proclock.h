// Locks shared by every process of the program. Two starts of the program may work at once (a
// scheduled run beside an open tool window, or the scheduler starting a task again while its
// last run still walks a large disk): they take turns at a statistics counter, a log file and
// the shell's recycle call through these named locks. Every wait is bounded, so a run never
// hangs on a lock that a stuck process holds; a lock left by a process that was ended is free.
//
// Window-free: Win32 and the standard library only.
#pragma once
#include <windows.h>
#include <string>
#include "core/winhandle.h"

class ProcessLock {
public:
    // Waits at most `timeoutMs` for the lock called `name` (any text: it is made into a valid
    // object name, letter case ignored). 0 only tries.
    ProcessLock(const std::wstring& name, DWORD timeoutMs);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;
    // Whether this object holds the lock. Without it the caller goes on as well as it can.
    bool Held() const { return held_; }

private:
    UniqueHandle mutex_;
    bool held_ = false;
};

// The object name behind a lock name ("Local\Kestrune.<name>").
std::wstring ProcessLockObjectName(const std::wstring& name);

// The waits the program uses: short steps (a counter, a log line) and the shell's recycle call
// of one batch of files.
inline constexpr DWORD kShortLockWaitMs = 10000;
inline constexpr DWORD kRemovalLockWaitMs = 60000;
