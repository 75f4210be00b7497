// Files the program writes for later (result lists, snapshots, reports, undo files, a rewritten
// preferences file) are written whole or not at all: the bytes go to a temporary file beside the
// target, are flushed to the disk, and the temporary file then takes the target's place in one
// step. A program ended at any moment leaves the old file or the new one, never half of one.
//
// Window-free: Win32 and the standard library only.
#pragma once
#include <windows.h>
#include <string>
#include "core/winhandle.h"

class WholeFileWriter {
public:
    // Creates the temporary file beside `path` (its name with ".~<process>-<n>.tmp" added; one
    // that a process left behind when it was ended is removed). Throws KesError when it cannot
    // be created.
    explicit WholeFileWriter(std::wstring path);
    // Without Commit the temporary file is removed and the target stays as it was.
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;
    // Throws KesError when the bytes cannot be written.
    void Write(const void* data, size_t size);
    // Flushes the file to the disk and puts it in the target's place, replacing an existing
    // file. Throws KesError (and leaves the target as it was) when that fails.
    void Commit();
    const std::wstring& Path() const { return path_; }
    const std::wstring& TempPath() const { return temp_; }

private:
    std::wstring path_, temp_;
    UniqueHandle file_;
    bool committed_ = false;
};

// The whole file in one go; false with the reason ("<path>: <system text>") when it cannot be.
bool WriteFileWhole(const std::wstring& path, const std::string& bytes, std::wstring& error);
// Moves a finished file (one another program wrote beside the target) into the target's place
// in one step, replacing it; false with the system's error code.
bool ReplaceFileWhole(const std::wstring& finished, const std::wstring& target, DWORD* error = nullptr);
