#include <gtest/gtest.h>
#include "core/registry.h"
#include "core/winhandle.h"
#include "tests/eraser/browser_fixture.h"
#include "tests/support/testenv.h"
#include "tools/eraser/engine/browsers.h"
#include "tools/eraser/engine/jsonread.h"

using namespace kestest;

namespace {

struct Fixture {
    ScratchFolder dir;
    BrowserFixture b{dir / L"Roaming", dir / L"Local", dir / L"Elsewhere"};
};

const BrowserDef& Browser(const std::wstring& key) {
    for (const auto& b : KnownBrowsers())
        if (key == b.key) return b;
    throw std::runtime_error("no such browser");
}

// Holds a file open the way a running browser holds its lock.
UniqueHandle HoldOpen(const std::wstring& path, DWORD share) {
    return UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

TEST(LocalState, ProfileNamesAreTheKeysOfTheInfoCacheOrNothing) {
    struct Case {
        const char* text;
        std::optional<std::vector<std::wstring>> names;
    } cases[] = {
        {R"({"profile":{"info_cache":{"Default":{"name":"A"},"Profile 3":{}}}})",
         std::vector<std::wstring>{L"Default", L"Profile 3"}},
        {"\xEF\xBB\xBF { \"profile\" : { \"info_cache\" : { \"\\u0050rofile 1\" : [1, 2.5e-3, null, true] } } } ",
         std::vector<std::wstring>{L"Profile 1"}},
        // names that are no plain folder name, or repeated, are passed over
        {R"({"profile":{"info_cache":{"..":{},"a\\b":{},"C:":{},"Default":{},"default":{}}}})",
         std::vector<std::wstring>{L"Default"}},
        {R"({"profile":{"info_cache":{}}})", std::vector<std::wstring>{}},
        {R"({"profile":{"info_cache":[]}})", std::nullopt},
        {R"({"profile":{}})", std::nullopt},
        {R"({"profile":{"info_cache":{"Default":{}}})", std::nullopt},        // cut short
        {R"({"profile":{"info_cache":{"Default":{}}}} x)", std::nullopt},     // trailing text
        {R"({"profile":{"info_cache":{"Default":{"n":"\ud800"}}}})", std::nullopt},   // lone surrogate
        {R"({"profile":{"info_cache":{"Default":{"n":01}}}})", std::nullopt},
        {"", std::nullopt},
        {"[", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ChromiumProfileNames(c.text), c.names) << c.text;
    std::string deep(10000, '[');
    EXPECT_FALSE(ParseJson(deep + std::string(10000, ']')));
}

TEST(ProfilesIni, RelativeAndAbsoluteProfilesAndNothingThatLeavesItsPlace) {
    auto e = ParseProfilesIni(
        "[General]\nStartWithLastProfile=1\n"
        "[Profile0]\nName=one\nIsRelative=1\nPath=Profiles/x.default\n"
        "[Profile1]\nName=two\nIsRelative=0\nPath=D:\\Fox\\y.work\n"
        "[Profile2]\nName=up\nIsRelative=1\nPath=Profiles/../../z\n"
        "[Profile3]\nName=rooted\nIsRelative=1\nPath=\\Windows\n"
        "[Profile4]\nName=relative-as-absolute\nIsRelative=0\nPath=Profiles/x\n"
        "[Profile5]\nName=unknown\nIsRelative=yes\nPath=Profiles/q\n"
        "[Profile6]\nName=nopath\nIsRelative=1\n"
        "[Profile7]\nName=stream\nIsRelative=1\nPath=Profiles/a:b\n"
        "[Install1]\nDefault=Profiles/x.default\n");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->size(), 2u);
    EXPECT_EQ((*e)[0].path, L"Profiles\\x.default");
    EXPECT_TRUE((*e)[0].relative);
    EXPECT_EQ((*e)[1].path, L"D:\\Fox\\y.work");
    EXPECT_FALSE((*e)[1].relative);
    for (const char* damaged : {"", "no section\n", "[Profile0\nPath=a\n", "[Profile0]\ngarbage\n", "a\0b"})
        EXPECT_FALSE(ParseProfilesIni(damaged)) << damaged;
}

TEST(BrowserProfiles, FoundFromLocalStateAndProfilesIniOnly) {
    Fixture f;
    auto chrome = FindBrowserProfiles(Browser(L"Chrome"), f.b.user);
    ASSERT_EQ(chrome.size(), 2u);   // "Profile 7" exists but is not listed
    EXPECT_EQ(chrome[0].folder, f.b.chromeDefault);
    EXPECT_EQ(chrome[1].folder, f.b.chromeOther);
    EXPECT_EQ(chrome[0].lockFile, f.b.chromeData + L"\\lockfile");

    auto fox = FindBrowserProfiles(Browser(L"Firefox"), f.b.user);
    ASSERT_EQ(fox.size(), 2u);
    EXPECT_EQ(fox[0].folder, f.b.foxAbsolute);
    EXPECT_EQ(fox[0].localFolder, f.b.foxAbsolute);
    EXPECT_EQ(fox[1].folder, f.b.foxRelative);
    EXPECT_EQ(fox[1].localFolder, f.b.foxRelativeLocal);
    EXPECT_EQ(fox[1].lockFile, f.b.foxRelative + L"\\parent.lock");

    EXPECT_TRUE(FindBrowserProfiles(Browser(L"Edge"), f.b.user).empty());
    // A damaged Local State finds nothing, not a guessed "Default".
    WriteTextFile(f.b.chromeData + L"\\Local State", "{\"profile\":{\"info_cache\":{\"Default\":");
    EXPECT_TRUE(FindBrowserProfiles(Browser(L"Chrome"), f.b.user).empty());
    ::DeleteFileW((f.b.foxRoot + L"\\profiles.ini").c_str());
    EXPECT_TRUE(FindBrowserProfiles(Browser(L"Firefox"), f.b.user).empty());
}

TEST(BrowserErase, EverythingChosenGoesButBookmarksPasswordsAndSettingsStay) {
    Fixture f;
    BrowserEraseReport r = EraseBrowserTraces({f.b.user}, AllBrowserItems());
    EXPECT_EQ(r.profiles, 4);
    EXPECT_TRUE(r.inUse.empty());
    EXPECT_TRUE(r.failed.empty());
    for (const auto* list : {&f.b.caches, &f.b.cookies, &f.b.chromeHistory, &f.b.sessions, &f.b.foxForms})
        EXPECT_EQ(f.b.Present(*list), std::vector<std::wstring>{});
    EXPECT_EQ(f.b.Missing(f.b.kept), std::vector<std::wstring>{});
    // The cache folders themselves stay.
    EXPECT_TRUE(Exists(f.b.chromeDefault + L"\\Cache"));
    EXPECT_TRUE(Exists(f.b.foxRelativeLocal + L"\\cache2"));
    EXPECT_GE(r.removedBytes, 5000 * 2 + 3000);
    std::wstring log;
    for (const auto& l : r.lines) log += l + L"\n";
    EXPECT_NE(log.find(L"Mozilla Firefox, profile \"work\": history was left: places.sqlite holds the bookmarks too"),
              std::wstring::npos) << log;
    EXPECT_NE(log.find(L"Google Chrome, profile \"Default\": cookies: 2 items removed"), std::wstring::npos) << log;
}

TEST(BrowserErase, CachesOnlyByDefaultChoice) {
    Fixture f;
    std::vector<BrowserChoice> cacheOnly;
    for (const auto& b : KnownBrowsers()) cacheOnly.push_back({&b, {true, false, false, false, false}});
    EraseBrowserTraces({f.b.user}, cacheOnly);
    EXPECT_EQ(f.b.Present(f.b.caches), std::vector<std::wstring>{});
    for (const auto* list : {&f.b.cookies, &f.b.chromeHistory, &f.b.sessions, &f.b.foxForms, &f.b.kept})
        EXPECT_EQ(f.b.Missing(*list), std::vector<std::wstring>{});
}

// A running browser (its lock held, or a file of the profile open) keeps the whole profile but
// its caches; the other profiles are erased.
TEST(BrowserErase, ProfileInUseKeepsEverythingButItsCaches) {
    struct Case {
        const char* name;
        std::function<std::wstring(const BrowserFixture&)> held;
        DWORD share;
        std::function<std::wstring(const BrowserFixture&)> keptProfile;
    } cases[] = {
        {"chrome lockfile", [](const BrowserFixture& b) { return b.chromeData + L"\\lockfile"; }, FILE_SHARE_READ,
         [](const BrowserFixture& b) { return b.chromeData; }},
        {"firefox parent.lock", [](const BrowserFixture& b) { return b.foxRelative + L"\\parent.lock"; }, 0,
         [](const BrowserFixture& b) { return b.foxRelative; }},
        {"history file open", [](const BrowserFixture& b) { return b.chromeDefault + L"\\History"; },
         FILE_SHARE_READ | FILE_SHARE_WRITE, [](const BrowserFixture& b) { return b.chromeDefault; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        UniqueHandle lock = HoldOpen(c.held(f.b), c.share);
        ASSERT_TRUE(lock.valid());
        BrowserEraseReport r = EraseBrowserTraces({f.b.user}, AllBrowserItems());
        ASSERT_FALSE(r.inUse.empty());
        const std::wstring profile = c.keptProfile(f.b);
        for (const auto* list : {&f.b.cookies, &f.b.chromeHistory, &f.b.sessions, &f.b.foxForms})
            for (const auto& file : *list) {
                bool inKeptProfile = file.rfind(profile + L"\\", 0) == 0;
                EXPECT_EQ(Exists(file), inKeptProfile) << file;
            }
        EXPECT_EQ(f.b.Missing(f.b.kept), std::vector<std::wstring>{});
        EXPECT_FALSE(Exists(f.b.chromeOther + L"\\Cache\\Cache_Data\\f_000001"));
        EXPECT_FALSE(Exists(f.b.foxRelativeLocal + L"\\cache2\\entries\\0A1B2C"));
        bool said = false;
        for (const auto& l : r.lines) said = said || l.find(L"is in use (the browser is running)") != std::wstring::npos;
        EXPECT_TRUE(said);
    }
}

// A stale lock file (the browser ended without removing it) does not stop the erase.
TEST(BrowserErase, StaleLockFileIsNoRunningBrowser) {
    Fixture f;
    PutFile(f.b.chromeData + L"\\lockfile", "");
    PutFile(f.b.foxRelative + L"\\parent.lock", "");
    BrowserEraseReport r = EraseBrowserTraces({f.b.user}, AllBrowserItems());
    EXPECT_TRUE(r.inUse.empty());
    EXPECT_EQ(f.b.Present(f.b.cookies), std::vector<std::wstring>{});
}

// Every user profile of the machine's profile list whose application data folders exist, each
// once, besides the user running the program.
TEST(BrowserUsers, EveryReadableProfileOfTheMachineOnce) {
    ScratchFolder dir;
    ScratchRegistry reg{true};
    const std::wstring other = dir / L"Users\\other", bare = dir / L"Users\\bare";
    PutFile(other + L"\\AppData\\Roaming\\x");
    PutFile(other + L"\\AppData\\Local\\x");
    ::SHCreateDirectoryExW(nullptr, bare.c_str(), nullptr);   // no application data
    const std::wstring list = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
    for (auto [sid, path] : {std::pair{L"S-1-5-21-1", other}, {L"S-1-5-21-2", other + L"\\"}, {L"S-1-5-21-3", bare},
                             {L"S-1-5-21-4", dir / L"Users\\gone"}}) {
        RegKey k = OpenKey(HKEY_LOCAL_MACHINE, list + sid, true);
        SetString(k.get(), L"ProfileImagePath", path);
    }
    std::vector<BrowserUser> users = MachineBrowserUsers();
    int found = 0;
    for (const auto& u : users)
        if (_wcsicmp(u.roaming.c_str(), (other + L"\\AppData\\Roaming").c_str()) == 0) {
            ++found;
            EXPECT_EQ(_wcsicmp(u.local.c_str(), (other + L"\\AppData\\Local").c_str()), 0);
        }
    EXPECT_EQ(found, 1);
    for (const auto& u : users) EXPECT_EQ(u.roaming.find(L"bare"), std::wstring::npos);
}
