// The record of an unattended run's errors. An unattended run (the scheduled switches and
// /COMPLETECACHE) never waits for a person: whatever it would have shown goes to the task's
// log, or, when that log cannot be written (or the task does not log), to the run error file
// in the user's local application data folder, which the logs window also shows. A run that
// recorded an error ends with a non-zero exit code and never logs itself as complete.
#pragma once
#include <string>

inline constexpr const wchar_t* kRunErrorLogName = L"Unattended_Errors.txt";

// Starts the record of one run: `task` names it in the run error file ("Junk Files"), `logFile`
// is its log in the program folder (empty: the task does not log, errors go to the error file).
void BeginRunErrors(const std::wstring& task, const std::wstring& logFile);
void EndRunErrors();
bool RunErrorsActive();

// Writes "  ERROR: " + text into the task's log; when that fails (or there is none), a dated
// line into the run error file. Marks the run as failed. Never throws. Outside a run it only
// answers false.
bool ReportRunError(const std::wstring& text);
// Marks the run as failed (its log already says why).
void MarkRunFailed();
// Whether the latest run recorded an error (kept after it ended, for its exit code).
bool RunFailed();

// The run error file: <local application data>\Ostrel\Kestrune\Unattended_Errors.txt.
std::wstring RunErrorLogPath();
// Tests point the run error file elsewhere; an empty text restores the real one.
void SetRunErrorLogOverride(const std::wstring& path);
