// A seam for tests that end the program while it writes a file for later: with the environment
// variable KES_TEST_WRITE_LOOP naming a kind of file and KES_TEST_WRITE_TARGET a path, the
// program writes that file with its own writers over and over, switching between two versions,
// until it is ended. The tests then check that the file is one version or the other, whole.
#pragma once
#include <string>
#include <vector>

// The kinds: "results" (the duplicate finder's result files: the path and path + ".new"),
// "lines" (the install monitor's snapshot, work and report files), "prefs" (a rewritten
// prefs.js: the whole file, then the file without its typed addresses) and "undo" (registry
// undo files in the target's folder, one value added at a time).
inline constexpr const wchar_t* kWriteLoopKinds[] = {L"results", L"lines", L"prefs", L"undo"};

// Writes version 0 or 1 of the kind to the target as the loop does ("undo" writes one new undo
// file in the target's folder, a value at a time, and answers each size it had on the way; the
// loop then removes it).
std::vector<size_t> WriteTestFileVersion(const std::wstring& kind, const std::wstring& target, int version);
// The key whose values the "undo" kind saves (under HKEY_LOCAL_MACHINE; only read).
inline constexpr const wchar_t* kWriteLoopUndoKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion";

// When the variables are set: runs the loop and never returns (the process is ended from
// outside). Otherwise returns at once.
void RunTestWriteLoopIfAsked();
