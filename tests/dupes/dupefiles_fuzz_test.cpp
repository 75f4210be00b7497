// The duplicate finder's three files read back after damage: "Duplicate_Files.txt",
// "New_Duplicate_Files.txt" and "Files_To_Skip.txt" (which a person may also edit).
#include <gtest/gtest.h>
#include "core/text.h"
#include "tests/support/mutate.h"
#include "tests/support/testenv.h"
#include "tools/dupes/engine/dupelists.h"

using namespace kestest;

namespace {

std::vector<ResultRow> SampleRows() {
    std::vector<ResultRow> rows;
    const wchar_t* const names[] = {L"C:\\Data\\report.doc", L"D:\\With Blank\\y, z.txt",
                                    L"\\\\server\\share\\\u00e9t\u00e9.txt", L"C:\\Music\\\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.mp3"};
    for (int g = 0; g < 40; ++g) {
        std::vector<ResultRow> files;
        for (int f = 0; f < 2 + g % 3; ++f) {
            ResultRow r;
            r.caption = LowerCase(std::wstring(names[(g + f) % 4]) + L"." + std::to_wstring(g) + L"-" + std::to_wstring(f));
            r.columns = {std::to_wstring(100 + g), L"doc file", L"2024/05/10 12:00", L"   A", L"1.0", L""};
            files.push_back(std::move(r));
        }
        AppendGroupRows(rows, files);
    }
    return rows;
}

void ExpectReadable(const ReloadedList& list, const std::string& what) {
    EXPECT_TRUE(RowsToTidy(list.rows).empty()) << what << ": a group of fewer than two files is shown";
    int64_t files = 0;
    for (const auto& r : list.rows) {
        EXPECT_EQ(r.caption.find(L'\0'), std::wstring::npos) << what;
        if (r.Kind() == RowKind::File) ++files;
    }
    EXPECT_LE(list.duplicateCount, files) << what;
    EXPECT_GE(list.duplicateBytes, 0) << what;
}

}  // namespace

TEST(DupeFilesFuzz, DamagedResultAndSkipFilesReadWhatIsWholeAndReportTheRest) {
    ScratchFolder dir;
    const std::vector<ResultRow> rows = SampleRows();
    std::wstring error;
    ASSERT_TRUE(WriteResultFiles(rows, dir / kDuplicateFilesName, dir / kNewDuplicateFilesName, error));
    const std::string results = ReadTextFile(dir / kDuplicateFilesName);
    const std::string fresh = ReadTextFile(dir / kNewDuplicateFilesName);
    const std::string skip = "c:\\known\\a.txt\r\n  c:\\known\\b.txt  \r\n\r\nd:\\\u00e9.txt\r\n";
    const std::wstring path = dir / L"damaged.txt";

    // Cut at the end of a line: every whole group before the cut comes back, nothing is reported.
    size_t lineEnd = results.find("\r\n", results.size() / 2) + 2;
    WriteTextFile(path, results.substr(0, lineEnd));
    ReloadedList cut = ReadResultFile(path);
    ExpectReadable(cut, "cut at a line end");
    EXPECT_GT(cut.rows.size(), rows.size() / 3);
    for (size_t i = 0; i < cut.rows.size(); ++i) EXPECT_EQ(cut.rows[i].caption, rows[i].caption) << i;

    int reported = 0;
    FuzzSamples({results, fresh, skip}, 27, 2000, [&](const std::string& damaged, Mutator& m) {
        WriteTextFile(path, damaged);
        ReloadedList list = ReadResultFile(path);
        ExpectReadable(list, m.Last());
        if (!list.problem.empty()) ++reported;
        std::vector<std::wstring> lines;
        EXPECT_TRUE(ReadTextLines(path, lines)) << m.Last();
        for (const auto& l : lines) {
            EXPECT_FALSE(Trim(l).empty()) << m.Last();
            EXPECT_EQ(l.find(L'\0'), std::wstring::npos) << m.Last();
        }
    });
    EXPECT_GT(reported, 0) << "no damage was ever reported";
}
