// The real program ended at random moments while it writes files for later (result files,
// snapshot and report files, a rewritten prefs.js, registry undo files): each file is then the
// old version or the new one, whole, never half of one. The program writes in a loop through its
// test seam (app/writeloop.h), slowed down so that the ends fall inside the writes; the moments
// come from a fixed seed, so a failure can be replayed.
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include "app/writeloop.h"
#include "core/paths.h"
#include "sched/engine/schedule.h"
#include "tests/support/testenv.h"

using namespace kestest;

namespace {

constexpr unsigned kSeed = 20261213;
constexpr int kPointsPerKind = 50;   // 200 ends in all

std::vector<std::wstring> FilesIn(const std::wstring& folder, const std::wstring& mask) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + mask).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return names;
}

// Starts the program's write loop and ends it after `delayMs`.
void RunAndEnd(const std::wstring& exe, const std::wstring& kind, const std::wstring& target, DWORD delayMs) {
    // The child's environment: this one plus the loop's variables.
    std::wstring block;
    if (wchar_t* env = ::GetEnvironmentStringsW()) {
        for (const wchar_t* p = env; *p; p += wcslen(p) + 1) block += std::wstring(p) + L'\0';
        ::FreeEnvironmentStringsW(env);
    }
    for (const std::wstring& v : {L"KES_TEST_WRITE_LOOP=" + kind, L"KES_TEST_WRITE_TARGET=" + target,
                                  std::wstring(L"KES_TEST_WHOLE_FILE_PAUSE_MS=3")})
        block += v + L'\0';
    block += L'\0';
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    // Wine now and then refuses a start right after an ended one (seen once in 200): a few tries.
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt) ::Sleep(200);
        started = ::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                                   block.data(), nullptr, &si, &pi);
        if (!started) error = ::GetLastError();
    }
    ASSERT_TRUE(started) << "error " << error;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ::Sleep(delayMs);
    ::TerminateProcess(pi.hProcess, 9);
    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
}

}  // namespace

TEST(KilledWrites, EveryFileIsTheOldOrTheNewVersionWhole) {
    ScratchFolder folder;
    const std::wstring exe = folder / kProgramExeName;
    ASSERT_TRUE(::CopyFileW((ProductBinFolder() + kProgramExeName).c_str(), exe.c_str(), FALSE));
    std::mt19937 random(kSeed);

    for (const wchar_t* kind : kWriteLoopKinds) {
        SCOPED_TRACE(Narrow(kind));
        ScratchFolder work;
        const std::wstring target = work / (std::wstring(kind) + L".txt");
        // The two versions, written here by the same writers.
        std::vector<std::string> versions[2];   // each version: the files' contents
        std::vector<size_t> undoSizes;
        std::vector<std::wstring> files = {target};
        if (std::wstring(kind) == L"results") files.push_back(target + L".new");
        for (int v : {0, 1}) {
            if (std::wstring(kind) == L"prefs" && v == 1) WriteTestFileVersion(kind, target, 0);
            std::vector<size_t> sizes = WriteTestFileVersion(kind, target, v);
            if (std::wstring(kind) == L"undo") {
                std::vector<std::wstring> made = FilesIn(work.path(), L"Undo_*.reg");
                ASSERT_EQ(made.size(), 1u);
                versions[v].push_back(ReadTextFile(work / made[0]));
                ::DeleteFileW((work / made[0]).c_str());
                undoSizes = sizes;
                ASSERT_GE(undoSizes.size(), 3u) << "the key to save has too few values";
                continue;
            }
            for (const auto& f : files) versions[v].push_back(ReadTextFile(f));
        }
        if (std::wstring(kind) != L"undo") {
            for (size_t i = 0; i < files.size(); ++i) ASSERT_NE(versions[0][i], versions[1][i]);
            WriteTestFileVersion(kind, target, 1);   // the old file the first write replaces
        }

        int cut = 0;   // ends that fell inside a write (a temporary file was left)
        for (int point = 0; point < kPointsPerKind; ++point) {
            DWORD delay = 80 + random() % 420;
            SCOPED_TRACE("point " + std::to_string(point) + " after " + std::to_string(delay) + " ms");
            RunAndEnd(exe, kind, target, delay);
            if (!FilesIn(work.path(), L"*.~*.tmp").empty()) ++cut;
            if (std::wstring(kind) == L"undo") {
                // At most the file being written, holding whole entries only.
                for (const std::wstring& name : FilesIn(work.path(), L"Undo_*.reg")) {
                    if (name.find(L".~") != std::wstring::npos) continue;
                    std::string text = ReadTextFile(work / name);
                    bool whole = false;
                    for (size_t size : undoSizes) whole = whole || text == versions[0][0].substr(0, size);
                    EXPECT_TRUE(whole) << Narrow(name) << ": " << text.size() << " bytes";
                    ::DeleteFileW((work / name).c_str());
                }
                continue;
            }
            for (size_t i = 0; i < files.size(); ++i) {
                std::string now = ReadTextFile(files[i]);
                EXPECT_TRUE(now == versions[0][i] || now == versions[1][i])
                    << Narrow(files[i]) << ": " << now.size() << " bytes, versions " << versions[0][i].size() << " and "
                    << versions[1][i].size();
            }
        }
        std::cout << Narrow(kind) << ": " << cut << " of " << kPointsPerKind << " ends fell inside a write" << std::endl;
        // A later writer of the same file clears what an ended one left beside it.
        if (std::wstring(kind) != L"undo") {
            WriteTestFileVersion(kind, target, 0);
            EXPECT_TRUE(FilesIn(work.path(), L"*.~*.tmp").empty());
        }
    }
}
