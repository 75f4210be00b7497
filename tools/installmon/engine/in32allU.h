// The install monitor's shared engine pieces: progress and abort reporting, the name order the
// snapshot files are written and merged in, buffered line files, and the work-file names.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "core/text.h"
#include "core/wholefile.h"
#include "core/winhandle.h"

// How a snapshot or comparison reports to its window. Both members may be empty.
struct SnapshotEvents {
    // A caption and a detail (the window's two status lines).
    std::function<void(const std::wstring& caption, const std::wstring& detail)> OnProgress;
    // Processes pending messages and answers true when the work must stop.
    std::function<bool()> CheckAbort;

    void Progress(const std::wstring& caption, const std::wstring& detail) const {
        if (OnProgress) OnProgress(caption, detail);
    }
    bool Aborted() const { return CheckAbort && CheckAbort(); }
};

// The order of names in every snapshot file: case ignored in the user's collation order; names
// that collate alike but are not the same text apart from letter case (the collation passes
// over some punctuation) are ordered by their upper-case forms, so that no two different names
// are ever taken for one. The writers sort with it and the comparisons merge with it.
int CompareNames(const wchar_t* a, size_t na, const wchar_t* b, size_t nb);
inline int CompareNames(const std::wstring& a, const std::wstring& b) {
    return CompareNames(a.data(), a.size(), b.data(), b.size());
}

// A text file written through a buffer, line by line (each line ended by CR LF), whole or not at
// all: Close puts the finished file in place of an existing one in one step; a writer destroyed
// without Close (an error, an abort) leaves the existing file as it was. A file that cannot be
// created or written throws KesError.
class LineWriter {
public:
    explicit LineWriter(const std::wstring& path);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;
    void WriteBytes(const char* data, size_t size);   // no line end
    void WriteLine(const std::string& bytes) { WriteBytes(bytes.data(), bytes.size()); WriteBytes("\r\n", 2); }
    void WriteLine(const std::wstring& text) { WriteLine(ToUtf8(text)); }
    // Writes what is buffered and puts the file in place; throws when that fails.
    void Close();
    const std::wstring& Path() const { return path_; }
private:
    void Flush();
    std::wstring path_;
    std::unique_ptr<WholeFileWriter> file_;
    std::string buffer_;
};

// A text file read line by line through a buffer (read-only, others may read too). Lines end
// with CR LF, LF or the end of the file; the line end is not part of the line. A file that
// cannot be opened throws KesError.
class LineReader {
public:
    explicit LineReader(const std::wstring& path);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    // False at the end of the file.
    bool Next(std::string& line);
private:
    bool Fill();
    std::wstring path_;
    UniqueHandle file_;
    std::vector<char> buffer_;
    size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
};

// --- work files -------------------------------------------------------------------------------
inline constexpr const wchar_t* kBeforeExt = L".##1";
inline constexpr const wchar_t* kAfterExt = L".##2";
inline constexpr const wchar_t* kDiskWorkName = L"S_INST$$";
inline constexpr const wchar_t* kRegistryWorkName = L"REG$$$$$";
inline constexpr const wchar_t* kDeviceWorkName = L"DEV$$$$$";

// A watched INI file named without a folder lies in the Windows folder.
std::wstring ResolveIniPath(const std::wstring& iniFile);
// Whether the device lines of the file are recorded: its capitalised path holds "SYSTEM.INI".
bool HasDeviceList(const std::wstring& iniFile);
// The snapshot file of one watched INI file. A file of the Windows folder keeps its plain name
// with the extension replaced (WIN.##1); any other file, or one whose name is one of the work
// names, gets a tag made from its whole path (APP-1A2B3C4D.##1), so two watched files never
// share a snapshot file.
std::wstring IniWorkFileName(const std::wstring& workFolder, const std::wstring& iniFile, const std::wstring& ext);
// The device list file of a watched SYSTEM.INI: "DEV$$$$$" + ext for the Windows folder's
// SYSTEM.INI, "DEV$$$$$-<tag>" + ext for any other.
std::wstring DeviceListFileName(const std::wstring& workFolder, const std::wstring& iniFile, const std::wstring& ext);
// Every work file of a session with both extensions: the disk, registry and device files and the
// snapshot files of the watched INI files (with their device lists).
std::vector<std::wstring> SessionWorkFiles(const std::wstring& workFolder, const std::vector<std::wstring>& iniFiles);

// The current time as a 64-bit file time (UTC).
uint64_t CurrentFileTime();
inline uint64_t FileTimeValue(const FILETIME& ft) {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Deletes one of the session's own work files (snapshot files in the work folder); true when it
// is gone. Goes through the removal gate once it is merged.
bool DeleteWorkFile(const std::wstring& path);
