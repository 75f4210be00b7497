// Files written whole or not at all.
#include <gtest/gtest.h>
#include "core/errors.h"
#include "core/wholefile.h"
#include "tests/support/testenv.h"

using namespace kestest;

namespace {
size_t CountFiles(const std::wstring& folder) {
    size_t n = 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do n += (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
    while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return n;
}
}  // namespace

// Until Commit the old file stays as it was; a writer that never commits leaves nothing beside it.
TEST(WholeFile, TheOldFileStaysUntilTheNewOneIsWholeAndTakesItsPlace) {
    ScratchFolder dir;
    const std::wstring target = dir.WriteFile(L"list.txt", "old");
    {
        WholeFileWriter out(target);
        out.Write("new content", 11);
        EXPECT_EQ(ReadTextFile(target), "old");
        EXPECT_EQ(CountFiles(dir.path()), 2u);
    }
    EXPECT_EQ(ReadTextFile(target), "old");
    EXPECT_EQ(CountFiles(dir.path()), 1u);

    std::wstring error;
    ASSERT_TRUE(WriteFileWhole(target, "new content", error)) << Narrow(error);
    EXPECT_EQ(ReadTextFile(target), "new content");
    EXPECT_EQ(CountFiles(dir.path()), 1u);
    ASSERT_TRUE(WriteFileWhole(dir / L"fresh.txt", "", error));
    EXPECT_EQ(ReadTextFile(dir / L"fresh.txt"), "");

    // A folder that does not exist: the reason names the file, nothing is made.
    EXPECT_FALSE(WriteFileWhole(dir / L"no\\such\\list.txt", "x", error));
    EXPECT_NE(error.find(L"list.txt"), std::wstring::npos);
    EXPECT_THROW(WholeFileWriter(dir / L"no\\such\\list.txt"), KesError);
}

// What a writer that was ended left beside the file is cleared by the next writer; a temporary
// file of a process that still runs (this one) is left to it.
TEST(WholeFile, LeftTemporaryFilesOfEndedWritersAreCleared) {
    ScratchFolder dir;
    const std::wstring target = dir.WriteFile(L"list.txt", "old");
    dir.WriteFile(L"list.txt.~fffffff0-1.tmp", "half");                 // no such process
    wchar_t mine[64];
    swprintf(mine, 64, L"list.txt.~%lx-99.tmp", static_cast<unsigned long>(::GetCurrentProcessId()));
    dir.WriteFile(mine, "being written");
    dir.WriteFile(L"other.txt.~fffffff0-1.tmp", "another file's");
    std::wstring error;
    ASSERT_TRUE(WriteFileWhole(target, "new", error));
    EXPECT_EQ(::GetFileAttributesW((dir / L"list.txt.~fffffff0-1.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW((dir / mine).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW((dir / L"other.txt.~fffffff0-1.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}
