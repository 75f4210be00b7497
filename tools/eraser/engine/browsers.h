// Today's web browsers: where each user's Chromium-family browsers (Chrome, Edge, Brave, Vivaldi,
// Opera) and Firefox keep their profiles, what of a profile the eraser takes, and the erase
// itself. Profiles are found only from what the browser itself wrote (a Chromium "Local State",
// Firefox's profiles.ini); a missing, unknown or damaged file means no profile, never a guess.
//
// What is taken, per profile:
//   caches    always, even while the browser runs (a file it holds open stays and is reported);
//   cookies, history, form data, sessions
//             only while the browser does not hold the profile (its lock file is held open, or
//             one of the files to remove is open): a profile in use keeps all of them, so it is
//             never left half erased.
// Never taken: bookmarks, passwords, extensions, settings. Two files hold more than their
// name says and are left whole: Firefox's places.sqlite (history and bookmarks) and a Chromium
// profile's "Web Data" (form entries, but also saved addresses and the search engines).
#pragma once
#include <windows.h>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class BrowserFamily { Chromium, Firefox };

// The kinds of traces, in the order of the window's columns.
enum class BrowserItem { Cache, Cookies, History, FormData, Sessions };
inline constexpr size_t kBrowserItemCount = 5;
using BrowserItems = std::array<bool, kBrowserItemCount>;
// "cache", "cookies", "history", "form data", "sessions".
const wchar_t* BrowserItemName(BrowserItem item);

struct BrowserDef {
    const wchar_t* key;      // names its options ("Chrome")
    const wchar_t* name;     // as shown ("Google Chrome")
    BrowserFamily family;
    // Chromium: the "User Data" folder below the local application data folder, or (Opera) the
    // profile folder itself below the roaming one. Firefox: the folder of profiles.ini below
    // the roaming application data folder.
    const wchar_t* folder;
    bool roaming;            // `folder` lies in the roaming application data folder
    bool singleProfile;      // `folder` is the one profile (Opera)
};
// Chrome, Edge, Brave, Vivaldi, Opera, Firefox.
const std::vector<BrowserDef>& KnownBrowsers();
// Whether the eraser can take that kind of trace of the family at all (Firefox history and
// Chromium form data share their file with what is kept).
bool BrowserItemSupported(BrowserFamily family, BrowserItem item);

// The application data folders of one user of the machine (without trailing backslashes).
struct BrowserUser {
    std::wstring roaming;   // ...\AppData\Roaming
    std::wstring local;     // ...\AppData\Local
};
// The user running the program first, then every other user profile of the machine whose
// application data folders exist (the profile list of the registry, or else the users folder);
// each user once.
std::vector<BrowserUser> MachineBrowserUsers();

struct BrowserProfile {
    const BrowserDef* browser = nullptr;
    std::wstring name;          // the profile's folder name ("Default", "Profile 1", "abc.default")
    std::wstring folder;        // the profile's folder
    std::wstring localFolder;   // where its caches live: the same folder, or its local twin
    std::wstring lockFile;      // held open while the browser runs on this profile
    std::wstring dataFolder;    // Chromium: the "User Data" folder (its shared shader caches)
};

// --- the readers ---------------------------------------------------------------------------------
// The profile folder names a Chromium "Local State" lists (the keys of profile.info_cache),
// each a plain folder name; nothing when the text is not a readable Local State.
std::optional<std::vector<std::wstring>> ChromiumProfileNames(const std::string& localState);

struct FirefoxProfileEntry {
    std::wstring name;
    std::wstring path;   // relative: with backslashes, below the folder of profiles.ini
    bool relative = true;
};
// The profiles of a profiles.ini text (UTF-8). A [ProfileN] section without a Path, with an
// IsRelative other than 0 or 1, with a relative path that leaves its folder or an absolute path
// that is no plain "X:\..." path is left out. Nothing when the text is not readable at all.
std::optional<std::vector<FirefoxProfileEntry>> ParseProfilesIni(const std::string& text);

// The whole file when it exists, can be read and is at most `limit` bytes; nothing otherwise.
std::optional<std::string> ReadSmallFile(const std::wstring& path, size_t limit = 16 * 1024 * 1024);

// Every profile of the browser for the user, in the order its file names them; only folders
// that exist and are no links.
std::vector<BrowserProfile> FindBrowserProfiles(const BrowserDef& browser, const BrowserUser& user);

// Whether a running program holds the file open so that it cannot be read beside it (a
// browser's lock file); a file that is missing is not held, one that cannot be opened for any
// other reason counts as held.
bool IsFileHeldOpen(const std::wstring& path);

// --- what a profile holds --------------------------------------------------------------------------
struct BrowserTargets {
    std::vector<std::wstring> foldersToEmpty;   // emptied, the folder itself stays
    std::vector<std::wstring> files;            // deleted, each inside `within`
    std::wstring within;                        // the profile's folder
};
// The existing places of one kind of trace of the profile (the shared shader caches of a
// Chromium "User Data" folder are not included: see SharedCacheFolders).
BrowserTargets ProfileTargets(const BrowserProfile& profile, BrowserItem item);
std::vector<std::wstring> SharedCacheFolders(const std::wstring& dataFolder);

// --- the erase -----------------------------------------------------------------------------------
struct BrowserChoice {
    const BrowserDef* browser = nullptr;
    BrowserItems items{};
};

struct BrowserEraseReport {
    std::vector<std::wstring> lines;    // the log lines, indented
    std::vector<std::wstring> failed;   // files that stayed
    std::vector<std::wstring> inUse;    // "Google Chrome, profile "Default"" for each profile left in use
    int64_t removedBytes = 0;
    int64_t removedFiles = 0;
    int profiles = 0;                   // profiles found for the chosen browsers
};

// Erases the chosen kinds of traces of every profile of the chosen browsers for every user, by
// permanent deletion through the removal gate. `pump` is called between profiles.
BrowserEraseReport EraseBrowserTraces(const std::vector<BrowserUser>& users, const std::vector<BrowserChoice>& choices,
                                      const std::function<void()>& pump = {});
