// The install monitor's disk engine: a listing of whole drives written before and after an
// installation and merged line by line into added, deleted and changed paths, and the walk that
// lists what was created or written after a moment.
//
// Snapshot file (text, lines ended by CR LF):
//   drive line: "0" + the drive root as passed ("0C:\")
//   entry line: depth character ('0' + depth, '1' in the root), 4 signature bytes, the name
// A folder's line is followed at once by everything inside it. Within a folder the entries are
// in the order of CompareNames on their names. The signature is the packed DOS write time
// (local) XOR the low 32 bits of the size, least significant byte first, with each byte 0, 8,
// 9, 10, 13 or 26 raised by 32. Names beginning with "." are not recorded, nor anything in them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "tools/installmon/engine/in32allU.h"

// Writes the snapshot of the drives (roots such as "C:\"; a folder path may stand for a drive).
// Answers false when it was aborted (the file is then short). Throws KesError when the file
// cannot be created or written.
bool WriteDiskSnapshot(const std::wstring& fileName, std::vector<std::wstring> drives, const SnapshotEvents& events);

// Merges two snapshot files into the three lists (cleared first). A folder with entries in both
// files is never "changed": its time moves with its contents, which are listed themselves.
// False when aborted (the lists are then partly filled). Throws KesError when a file cannot be
// opened or read.
bool CompareDiskSnapshots(const std::wstring& before, const std::wstring& after, std::vector<std::wstring>& added,
                          std::vector<std::wstring>& deleted, std::vector<std::wstring>& changed,
                          const SnapshotEvents& events);

// The file-time walk: every folder (not beginning with ".") and every file created or written
// after startTime (UTC file time). Appends to result; false when aborted.
bool FindNewerEntries(std::vector<std::wstring>& result, uint64_t startTime, std::vector<std::wstring> drives,
                      const SnapshotEvents& events);

// The display form of a long path for a status line (at most 30 characters).
std::wstring ShortenPath(const std::wstring& path);

// The 4 signature bytes of an entry as they are stored (bias: local time minus UTC, in file-time
// units, LocalTimeBias()).
std::string DiskSignature(const FILETIME& lastWrite, uint32_t sizeLow);
std::string DiskSignature(const FILETIME& lastWrite, uint32_t sizeLow, int64_t bias);
int64_t LocalTimeBias();
