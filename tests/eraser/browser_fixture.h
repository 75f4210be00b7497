// Browser profiles of one user, made in scratch folders: Chrome's "User Data" with a Local State
// naming two profiles, and Firefox's profiles.ini naming two profiles, one by a relative path and
// one by an absolute path elsewhere. Each profile has cache, cookies, history, session and form
// files beside its bookmarks, passwords, extensions and settings.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "tests/support/testenv.h"
#include "tools/eraser/engine/browsers.h"

namespace kestest {

inline std::wstring PutFile(const std::wstring& path, const std::string& content = "x") {
    std::wstring folder = path.substr(0, path.rfind(L'\\'));
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    WriteTextFile(path, content);
    return path;
}

inline bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

struct BrowserFixture {
    BrowserUser user;
    std::wstring chromeData, chromeDefault, chromeOther;   // User Data and its two profiles
    std::wstring foxRoot, foxRelative, foxRelativeLocal, foxAbsolute;

    // Files that every erase must leave.
    std::vector<std::wstring> kept;
    // Files each kind of trace removes when chosen (and the browser is not running).
    std::vector<std::wstring> caches, cookies, chromeHistory, sessions, foxForms;

    // `roaming` and `local` are the user's application data folders; `elsewhere` holds the
    // Firefox profile named by an absolute path.
    BrowserFixture(const std::wstring& roaming, const std::wstring& local, const std::wstring& elsewhere) {
        user = {roaming, local};
        chromeData = local + L"\\Google\\Chrome\\User Data";
        chromeDefault = chromeData + L"\\Default";
        chromeOther = chromeData + L"\\Profile 1";
        PutFile(chromeData + L"\\Local State",
                "{\"browser\":{\"enabled_labs_experiments\":[]},\"profile\":{\"info_cache\":{"
                "\"Default\":{\"name\":\"Person 1\",\"active_time\":1.7e9},"
                "\"Profile 1\":{\"name\":\"Work\"}},\"last_used\":\"Default\"}}");
        caches.push_back(PutFile(chromeData + L"\\ShaderCache\\data_0"));
        caches.push_back(PutFile(chromeData + L"\\GrShaderCache\\data_1"));
        kept.push_back(PutFile(chromeData + L"\\First Run"));
        for (const auto& p : {chromeDefault, chromeOther}) {
            caches.push_back(PutFile(p + L"\\Cache\\Cache_Data\\f_000001", std::string(5000, 'c')));
            caches.push_back(PutFile(p + L"\\Code Cache\\js\\index"));
            caches.push_back(PutFile(p + L"\\GPUCache\\data_2"));
            caches.push_back(PutFile(p + L"\\Service Worker\\CacheStorage\\abc\\index"));
            cookies.push_back(PutFile(p + L"\\Network\\Cookies"));
            cookies.push_back(PutFile(p + L"\\Network\\Cookies-journal"));
            chromeHistory.push_back(PutFile(p + L"\\History"));
            chromeHistory.push_back(PutFile(p + L"\\Visited Links"));
            chromeHistory.push_back(PutFile(p + L"\\Top Sites"));
            chromeHistory.push_back(PutFile(p + L"\\History Index 2013-05"));
            sessions.push_back(PutFile(p + L"\\Sessions\\Session_13300000000000000"));
            sessions.push_back(PutFile(p + L"\\Current Tabs"));
            for (const wchar_t* keep : {L"\\Bookmarks", L"\\Bookmarks.bak", L"\\Login Data", L"\\Login Data-journal",
                                        L"\\Web Data", L"\\Preferences", L"\\Secure Preferences", L"\\Favicons",
                                        L"\\Extensions\\abcdef\\1.0\\manifest.json", L"\\Service Worker\\Database\\x"})
                kept.push_back(PutFile(p + keep));
        }
        // A profile folder no Local State names: never touched.
        kept.push_back(PutFile(chromeData + L"\\Profile 7\\History"));

        foxRoot = roaming + L"\\Mozilla\\Firefox";
        foxRelative = foxRoot + L"\\Profiles\\a1b2.default-release";
        foxRelativeLocal = local + L"\\Mozilla\\Firefox\\Profiles\\a1b2.default-release";
        foxAbsolute = elsewhere + L"\\fox profile";
        PutFile(foxRoot + L"\\profiles.ini",
                "[Install308046B0AF4A39CB]\r\nDefault=Profiles/a1b2.default-release\r\nLocked=1\r\n\r\n"
                "[Profile1]\r\nName=work\r\nIsRelative=0\r\nPath=" + WideToAnsiPath(foxAbsolute) + "\r\n\r\n"
                "[Profile0]\r\nName=default-release\r\nIsRelative=1\r\nPath=Profiles/a1b2.default-release\r\nDefault=1\r\n\r\n"
                "[General]\r\nStartWithLastProfile=1\r\nVersion=2\r\n");
        caches.push_back(PutFile(foxRelativeLocal + L"\\cache2\\entries\\0A1B2C", std::string(3000, 'f')));
        caches.push_back(PutFile(foxAbsolute + L"\\cache2\\entries\\9F8E7D"));
        for (const auto& p : {foxRelative, foxAbsolute}) {
            cookies.push_back(PutFile(p + L"\\cookies.sqlite"));
            sessions.push_back(PutFile(p + L"\\sessionstore.jsonlz4"));
            sessions.push_back(PutFile(p + L"\\sessionstore-backups\\recovery.jsonlz4"));
            foxForms.push_back(PutFile(p + L"\\formhistory.sqlite"));
            for (const wchar_t* keep : {L"\\places.sqlite", L"\\favicons.sqlite", L"\\logins.json", L"\\key4.db",
                                        L"\\prefs.js", L"\\extensions.json", L"\\bookmarkbackups\\b.jsonlz4"})
                kept.push_back(PutFile(p + keep));
        }
    }

    static std::string WideToAnsiPath(const std::wstring& w) { return std::string(w.begin(), w.end()); }

    std::vector<std::wstring> Missing(const std::vector<std::wstring>& files) const {
        std::vector<std::wstring> gone;
        for (const auto& f : files)
            if (!Exists(f)) gone.push_back(f);
        return gone;
    }
    std::vector<std::wstring> Present(const std::vector<std::wstring>& files) const {
        std::vector<std::wstring> here;
        for (const auto& f : files)
            if (Exists(f)) here.push_back(f);
        return here;
    }
};

// Every kind of trace of every known browser.
inline std::vector<BrowserChoice> AllBrowserItems() {
    std::vector<BrowserChoice> all;
    for (const auto& b : KnownBrowsers()) all.push_back({&b, {true, true, true, true, true}});
    return all;
}

}  // namespace kestest
