// What the duplicate finder keeps between sessions, free of any window: the option values
// under "DupeList", the grouped result rows and the three result files beside the program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "core/registry.h"
#include "tools/dupes/engine/dupesearch.h"

inline constexpr const wchar_t* kDupeListKey = L"\\" KES_PRODUCT_KEY L"\\DupeList";
inline constexpr const wchar_t* kDupeFilesKey = L"\\" KES_PRODUCT_KEY L"\\dupelist\\files";
inline constexpr const wchar_t* kDupeFoldersKey = L"\\" KES_PRODUCT_KEY L"\\dupelist\\folders";
inline constexpr const wchar_t* kDupeExcludeKey = L"\\" KES_PRODUCT_KEY L"\\dupelist\\exclude";
inline constexpr const wchar_t* kDupeXFilesKey = L"\\" KES_PRODUCT_KEY L"\\dupelist\\XFiles";
inline constexpr const wchar_t* kDupeFormKey = KES_PRODUCT_KEY L"\\findupes";
inline constexpr const wchar_t* kDupeFormSection = L"dupelist";

inline constexpr const wchar_t* kDuplicateFilesName = L"Duplicate_Files.txt";
inline constexpr const wchar_t* kNewDuplicateFilesName = L"New_Duplicate_Files.txt";
inline constexpr const wchar_t* kFilesToSkipName = L"Files_To_Skip.txt";

// --- option values: strings, decimal or "0x" hexadecimal -------------------------------------
// The number of a stored text, or the default when it is not one.
int64_t ParseSettingNumber(const std::wstring& text, int64_t defaultValue);
int64_t ReadDupeNumber(const std::wstring& name, int64_t defaultValue);
bool ReadDupeBool(const std::wstring& name, bool defaultValue);
std::wstring ReadDupeText(const std::wstring& name, const std::wstring& defaultValue);
void WriteDupeText(const std::wstring& name, const std::wstring& value);
void WriteDupeBool(const std::wstring& name, bool value);

// The designed entries of the file-type list: mask and description.
struct DupeMask {
    const wchar_t* mask;
    const wchar_t* description;
};
const std::vector<DupeMask>& DefaultDupeMasks();

// --- result rows ----------------------------------------------------------------------------
enum class RowKind { File, Header, Separator };

struct ResultRow {
    std::wstring caption;                 // lower-cased full path, the header text, or empty
    std::vector<std::wstring> columns;    // size, type, modified, attributes, file and product version
    RowKind Kind() const;
};
RowKind KindOfCaption(const std::wstring& caption);

// The rows of groups as the result list shows them: a separator before every header but the
// first, a header, then the files.
void AppendGroupRows(std::vector<ResultRow>& rows, const std::vector<ResultRow>& files);

// Rows to delete (ascending) so that every group keeps two or more files: a group left with
// fewer files loses its header, its file and the separator that ends it; the list never starts
// or ends with a separator and never has two in a row.
std::vector<size_t> RowsToTidy(const std::vector<ResultRow>& rows);
// The row range [first, last) of the group that holds `row` (its header first); empty when none.
void GroupRange(const std::vector<ResultRow>& rows, size_t row, size_t& first, size_t& last);
// File rows, separators and headers count as the window counts them.
int64_t NumFiles(const std::vector<ResultRow>& rows);

// --- result files ---------------------------------------------------------------------------
// One line of "Duplicate_Files.txt".
std::wstring ResultFileLine(const ResultRow& row);
// Writes "Duplicate_Files.txt" and "New_Duplicate_Files.txt" (UTF-8). False with the reason when
// either cannot be written completely.
bool WriteResultFiles(const std::vector<ResultRow>& rows, const std::wstring& duplicatesPath,
                      const std::wstring& newListPath, std::wstring& error);

struct ReloadedList {
    std::vector<ResultRow> rows;
    int64_t duplicateBytes = 0;
    int64_t duplicateCount = 0;
    // What could not be read (damaged lines, groups left with one file), in words; empty when the
    // whole file was read.
    std::wstring problem;
};
// Reads a result file back; totals as the search that wrote it counted them. Missing, empty or
// truncated files give what could be read (possibly nothing).
ReloadedList ReadResultFile(const std::wstring& path);
// The lines of a text file (UTF-8 with or without mark, UTF-16 with mark, else the ANSI code
// page), trimmed, empty ones left out. A line with a NUL character in it is damaged: it is left
// out and counted in *damaged. False when the file cannot be read.
bool ReadTextLines(const std::wstring& path, std::vector<std::wstring>& lines, size_t* damaged = nullptr);

// "previous run on" yyyy-mmm-dd "at" hh:nn:ss of the file's modification time (local).
std::wstring FileStampText(const std::wstring& path, const std::wstring& prefix);
