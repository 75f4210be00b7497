// The known places of Windows' own caches that the junk cleaner offers beside the file types:
// each says what it is, which folders it looks in and which of their files it takes. A place is
// never emptied as a whole: its files are found by its own rule, listed like any other found
// file and removed one by one through the removal gate.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The folders the places hang from.
struct JunkPlaceRoots {
    std::wstring windows;        // the Windows folder
    std::wstring programData;    // the machine's application data (ProgramData)
    std::wstring localAppData;   // the user's local application data

    // The system's own folders; a root the system does not name stays empty.
    static JunkPlaceRoots FromSystem();
    // FromSystem(), unless a test set roots of its own, or named a scratch folder in the
    // environment value KES_TEST_PLACES_ROOT (its subfolders Windows, ProgramData and
    // LocalAppData then stand in, so that a test of the real program never reaches a real
    // folder of the system).
    static JunkPlaceRoots ForThisProcess();
    // Tests: the roots ForThisProcess() answers from now on; nullopt restores the system's.
    static void SetForThisProcess(std::optional<JunkPlaceRoots> roots);
};

// One folder of a place and which of its files are taken.
struct JunkPlaceSpot {
    std::wstring folder;               // absolute, without trailing backslash
    std::vector<std::wstring> masks;   // of the names taken; "*.*" takes every file
    bool subfolders = false;           // also the files of every folder below it
    int olderThanDays = 0;             // only files not written for this many days (0: any)

    // Every file of the folder is taken: it must be a folder the removal gate would walk.
    bool TakesEveryFile() const;
    // The file's last write is old enough for the spot; now is the current UTC file time.
    bool OldEnough(const FILETIME& lastWrite, uint64_t now) const;
};

struct JunkPlace {
    std::wstring id;            // stored name of its check box
    std::wstring caption;       // what it is, in a few words
    std::wstring description;   // what its files are, and why they may go
    std::vector<JunkPlaceSpot> spots;
};

// Every known place, in the order they are offered, below the given roots. A place whose root
// the system does not name keeps no spot for it.
std::vector<JunkPlace> KnownJunkPlaces(const JunkPlaceRoots& roots);
// The stored list of checked places ("id,id,"), and back; unknown names are ignored.
std::wstring FormatCheckedPlaces(const std::vector<std::wstring>& ids);
std::vector<std::wstring> ParseCheckedPlaces(const std::wstring& text);

// What a place holds now, by its own rule (the cleaner's other rules, such as in-use files,
// are applied by the scan).
struct JunkPlaceSize {
    uint64_t files = 0;
    uint64_t bytes = 0;
    bool found = false;             // at least one of its folders is there
    std::vector<std::wstring> refused;   // "folder: why" of folders the removal gate would not walk
};

// Why the spot's folder may not be walked for removal, or empty when it may (a spot that takes
// only named files is walked like a drive searched by mask). Missing folders are not refused:
// *exists says whether it is there.
std::wstring CheckJunkPlaceSpot(const JunkPlaceSpot& spot, bool* exists, std::wstring* canonicalFolder = nullptr);

// Walks the place's folders and counts what its rule takes; pump is called now and then and
// ends the count when it answers false.
JunkPlaceSize MeasureJunkPlace(const JunkPlace& place, const std::function<bool()>& pump = nullptr);
// "12 files, 3.45 MB" ("2 files, 2 KB" below a megabyte, "1 file, 6 bytes" below a kilobyte), "nothing", "refused" (every
// folder of it there was refused), "not on this PC".
std::wstring JunkPlaceSizeText(const JunkPlaceSize& size);
// "  Crash dumps: 1,234 bytes (0.00 megabytes) found in 3 files."
std::wstring PlaceFoundLogLine(const JunkPlace& place, uint64_t files, uint64_t bytes);
// The current UTC time as a file time.
uint64_t FileTimeNow();
