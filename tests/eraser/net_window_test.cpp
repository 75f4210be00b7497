#include <gtest/gtest.h>
#include <memory>
#include "widgets/Hint.h"
#include "core/common.h"
#include "tools/eraser/engine/completecache.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "tests/eraser/browser_fixture.h"
#include "tests/eraser/fake_system.h"
#include "tests/support/testenv.h"
#include "tools/eraser/Net.h"
#include "ui/dialogs.h"

using namespace kestest;

namespace {

std::wstring IeKey(const std::wstring& sub) { return std::wstring(kInternetSettingsKey) + L"\\" + sub; }

uint32_t Dword(HKEY root, const std::wstring& key, const std::wstring& name, uint32_t missing = 999) {
    RegKey k = OpenKey(root, key, false, KEY_READ);
    return k ? GetDword(k.get(), name).value_or(missing) : missing;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A private registry, program folder and profile; dialogs and tips are recorded, not shown.
struct EraserEnv {
    ScratchRegistry reg{true};
    ScratchFolder dir;
    FakeSystem sys;
    ui::DialogScript dialogs;
    std::vector<std::wstring> tips;
    HintPresenter previousPresenter;

    EraserEnv() {
        ::CreateDirectoryW((dir / L"prog").c_str(), nullptr);
        SetProgramFolderOverride(dir / L"prog\\");
        previousPresenter = SetHintPresenter([this](TfrmHint& h) { tips.push_back(h.Subject()); });
    }
    ~EraserEnv() {
        SetHintPresenter(previousPresenter);
        SetProgramFolderOverride(L"");
    }
    void ShellFolderValue(const std::wstring& name, const std::wstring& path) {
        RegKey k = OpenKey(HKEY_CURRENT_USER, kShellFoldersKey, true);
        SetString(k.get(), name, path);
    }
    std::unique_ptr<TfrmNet> Make() { return std::make_unique<TfrmNet>(&sys); }
    static void CheckOnly(TfrmNet& f, std::initializer_list<ui::CheckBox*> boxes) {
        for (ui::CheckBox* c : {&f.cbFind, &f.cbComputer, &f.cbRun, &f.cbDocuments, &f.cbCookies, &f.cbCache,
                                &f.cbURLList, &f.cbClearHist, &f.cbPersistent, &f.cbAOL})
            c->SetChecked(false);
        for (ui::CheckBox* c : boxes) c->SetChecked(true);
    }
    std::string Log(const wchar_t* name) const {
        return FileExists(dir / L"prog\\" + name) ? ReadTextFile(dir / L"prog\\" + name) : std::string();
    }
    std::vector<std::wstring> Messages() const {
        std::vector<std::wstring> texts;
        for (const auto& d : dialogs.Seen()) texts.push_back(d.text);
        return texts;
    }
};

void WriteIndex(const std::wstring& path, const std::string& text, size_t size) {
    std::string bytes;
    for (char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    bytes.resize(size, '\0');
    WriteTextFile(path, bytes);
}

}  // namespace

TEST(EraserWindow, EveryOptionClearedStillSetsTheBrowserOptionsAndCompletes) {
    EraserEnv env;
    env.sys.freeSpace = {5'000'000, 4'000'000};   // free space shrank during the run
    WriteRegBool(kLogsKey, L"DoPriv", false);
    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {});
    form->seHistory.SetValue(7);
    int ended = 0;
    form->OnRunEnded = [&] { ++ended; };
    form->cmdExecute.Click();

    EXPECT_EQ(Dword(HKEY_CURRENT_USER, IeKey(L"Cache"), L"Persistent"), 1u);
    EXPECT_EQ(Dword(HKEY_CURRENT_USER, IeKey(L"Url History"), L"DaysToKeep"), 7u);
    EXPECT_EQ(Dword(HKEY_CURRENT_USER, IeKey(L"5.0\\Url History"), L"DaysToKeep"), 7u);
    EXPECT_EQ(form->fsb.PanelText(0), kErasedText);
    EXPECT_EQ(form->fsb.PanelText(1), L"Space recovered: 0.00 bytes (0.00 megabytes.)");
    EXPECT_TRUE(form->RunEnded && form->RunCompleted);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(env.tips.empty());
    EXPECT_EQ(env.dialogs.Count(), 0u);
    EXPECT_EQ(ReadCounter(L"EraserBytes"), 0u);
    EXPECT_TRUE(form->cmdExecute.Enabled() && form->cmdClose.Enabled() && form->cmdHelp.Enabled());
    EXPECT_FALSE(form->pg().Visible());
    EXPECT_TRUE(env.sys.steps.empty());   // no browser, no clock
    form->FormShow();
    form->Close();
    EXPECT_FALSE(FileExists(env.dir / L"prog\\Manual_Privacy_Log.txt"));   // manual log switched off
}

TEST(EraserWindow, CookieFolderKeepsIndexesReportsTheLockedFileAndIsCompletedAtNextStart) {
    EraserEnv env;
    std::wstring cookies = env.dir / L"Cookies";
    env.dir.WriteFile(L"Cookies\\INDEX.DAT", "i");
    env.dir.WriteFile(L"Cookies\\sub\\index.dat", "i");
    env.dir.WriteFile(L"Cookies\\me@site[1].txt", "c");
    std::wstring ro = env.dir.WriteFile(L"Cookies\\me@locked[1].txt", "c");
    ::SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY);
    env.ShellFolderValue(L"Cookies", cookies + L"\\");
    // Start, end of the run, and much later: only the run's own growth is reported at close.
    env.sys.freeSpace = {1'000'000, 3'048'000, 90'000'000};

    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {&form->cbCookies});
    form->FormShow();
    form->cmdExecute.Click();

    EXPECT_TRUE(FileExists(cookies + L"\\INDEX.DAT"));
    EXPECT_TRUE(FileExists(cookies + L"\\sub\\index.dat"));
    EXPECT_FALSE(FileExists(cookies + L"\\me@site[1].txt"));
    EXPECT_TRUE(FileExists(ro));
    EXPECT_EQ(form->LastFailedFiles(), std::vector<std::wstring>{ro});
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_EQ(env.dialogs.Last().text.rfind(L"Warning:  Some files are in use and unable to be removed.\r\n\r\n"
                                            L"In order for the removal procedure",
                                            0),
              0u);
    EXPECT_NE(env.dialogs.Last().text.find(ro), std::wstring::npos);
    EXPECT_EQ(env.tips, std::vector<std::wstring>{L"Cookies"});
    EXPECT_EQ(form->fsb.PanelText(0), kErasedText);

    RegKey privacy = OpenKey(HKEY_CURRENT_USER, kEraserPrivacyKey, false);
    ASSERT_TRUE(privacy);
    EXPECT_EQ(GetString(privacy.get(), L"Cookies").value_or(L"?"), cookies);
    RegKey runOnce = OpenKey(IsAdministrator() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kRunOnceKey, false);
    ASSERT_TRUE(runOnce);
    EXPECT_EQ(GetString(runOnce.get(), kRunOnceValue).value_or(L"?"),
              L"\"" + env.dir.path() + L"prog\\Kestrune.exe\" /CompleteCache");

    form->Close();
    std::string log = env.Log(kLogManualPrivacy);
    EXPECT_EQ(log.rfind("========================================\r\nOPEN SESSION: ", 0), 0u);
    EXPECT_TRUE(Contains(log, "\r\n  Clearing Cookie Information\r\n"));
    EXPECT_TRUE(Contains(log, "\r\n  Warning:  Some files were not able to be removed.\r\n    " + Narrow(ro) + "\r\n"));
    EXPECT_TRUE(Contains(log, "\r\nCLOSE SESSION: "));
    EXPECT_TRUE(Contains(log, "\r\nTOTAL SPACE RECOVERED: 2,048,000 bytes (2.00 megabytes.)\r\n"));
    EXPECT_EQ(ReadCounter(L"EraserBytes"), 2'048'000u);

    // The next start with /COMPLETECACHE empties the recorded folder and drops the record.
    ::SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_NORMAL);
    CompletePendingFolders(nullptr);
    EXPECT_TRUE(IsFolderEmpty(cookies + L"\\"));
    RegKey after = OpenKey(HKEY_CURRENT_USER, kEraserPrivacyKey, false);
    EXPECT_FALSE(ValueExists(after.get(), L"Cookies"));
}

TEST(EraserWindow, UnattendedRunLogsTheWarningShowsNothingAndCountsTheSpace) {
    EraserEnv env;
    env.sys.freeSpace = {1'000'000, 3'048'000};
    std::wstring locked = env.dir.WriteFile(L"Cookies\\me@locked[1].txt", "c");
    UniqueHandle hold(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    env.ShellFolderValue(L"Cookies", env.dir / L"Cookies");
    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {&form->cbCookies});
    form->Unattended = true;
    form->LogEvents = true;
    form->cmdExecute.Click();
    hold.reset();

    EXPECT_EQ(env.dialogs.Count(), 0u);
    EXPECT_TRUE(env.tips.empty());
    EXPECT_EQ(form->fsb.PanelText(1), L"Space recovered: 2,048,000 bytes (2.00 megabytes.)");
    EXPECT_EQ(ReadCounter(L"EraserBytes"), 2'048'000u);
    std::string log = env.Log(kLogEraser);
    EXPECT_EQ(log.rfind("\r\n========================================\r\nOPERATION START: ", 0), 0u);
    EXPECT_TRUE(Contains(log, "\r\n  Clearing Cookie Information\r\n"));
    EXPECT_TRUE(Contains(log, "\r\n  Warning:  Some files were not able to be removed.\r\n"));
    EXPECT_TRUE(Contains(log, "OPERATION COMPLETE: "));
    EXPECT_TRUE(Contains(log, "\r\nTOTAL SPACE RECOVERED: 2,048,000 bytes (2.00 megabytes.)\r\n"
                              "========================================\r\n"));
    EXPECT_EQ(env.Log(kLogManualPrivacy), "");
}

TEST(EraserWindow, MissingRecentValueEndsTheRunEarlyButFinishes) {
    EraserEnv env;
    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {&form->cbDocuments, &form->cbCookies});
    form->Unattended = true;
    form->LogEvents = true;
    int ended = 0;
    form->OnRunEnded = [&] { ++ended; };
    form->cmdExecute.Click();

    // An unattended run never waits on a dialog: the failure goes to its log.
    EXPECT_TRUE(env.Messages().empty());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(form->RunEnded);
    EXPECT_FALSE(form->RunCompleted);
    EXPECT_NE(form->fsb.PanelText(0), kErasedText);
    EXPECT_TRUE(form->cmdExecute.Enabled() && form->cmdClose.Enabled());
    EXPECT_EQ(Dword(HKEY_CURRENT_USER, IeKey(L"Cache"), L"Persistent"), 999u);   // later steps skipped
    std::string log = env.Log(kLogEraser);
    EXPECT_TRUE(Contains(log, "  Clearing Recently Accessed Documents Information\r\n"
                              "  Error obtaining recent documents information from registry.\r\n"));
    EXPECT_FALSE(Contains(log, "Cookie"));
    // A run that stopped early never calls itself complete.
    EXPECT_FALSE(Contains(log, "OPERATION COMPLETE: "));
    EXPECT_TRUE(Contains(log, "OPERATION ENDED WITH ERRORS: "));
}

TEST(EraserWindow, RegistryHistoriesAndRecentFolder) {
    EraserEnv env;
    const std::wstring explorer = kExplorerKey;
    const std::vector<std::wstring> userKeys = {
        explorer + L"\\Doc Find Spec MRU", explorer + L"\\RunMRU",        explorer + L"\\StreamMRU",
        explorer + L"\\RecentDocs",        explorer + L"\\Documents",     explorer + L"\\FindComputerMRU",
        L"Software\\Microsoft\\Internet Explorer\\TypedURLs"};
    for (const auto& k : userKeys) OpenKey(HKEY_CURRENT_USER, k + L"\\sub", true);
    OpenKey(env.sys.UsersRoot(), L".DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU", true);
    OpenKey(env.sys.UsersRoot(), L".Default\\Software\\Microsoft\\Internet Explorer\\TypedURLs", true);
    env.dir.MakeDir(L"Recent");
    env.ShellFolderValue(L"Recent", env.dir / L"Recent\\");

    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {&form->cbFind, &form->cbRun, &form->cbDocuments, &form->cbComputer,
                                 &form->cbURLList});
    form->cmdExecute.Click();   // an empty Recent folder is no error
    EXPECT_EQ(env.dialogs.Count(), 0u);
    for (const auto& k : userKeys) EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, k)) << k;
    EXPECT_FALSE(KeyExists(env.sys.UsersRoot(), L".DEFAULT\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU"));
    EXPECT_FALSE(KeyExists(env.sys.UsersRoot(), L".Default\\Software\\Microsoft\\Internet Explorer\\TypedURLs"));
    EXPECT_EQ(form->fsb.PanelText(0), kErasedText);

    env.dir.WriteFile(L"Recent\\letter.lnk", "l");
    env.dir.WriteFile(L"Recent\\old\\memo.lnk", "l");
    form->cmdExecute.Click();
    EXPECT_TRUE(IsFolderEmpty(env.dir / L"Recent\\"));
    EXPECT_EQ(env.dialogs.Count(), 0u);

    env.ShellFolderValue(L"Recent", env.dir / L"NoSuchFolder");
    form->cmdExecute.Click();
    EXPECT_EQ(env.Messages(), std::vector<std::wstring>{L"Error removing recent documents information."});
    EXPECT_TRUE(form->RunCompleted);
}

TEST(EraserWindow, HistoryIndexDecidesWhetherTheBrowserIsStarted) {
    EraserEnv env;
    std::wstring history = env.dir / L"History";
    env.ShellFolderValue(L"History", history + L"\\");
    env.dir.WriteFile(L"History\\MSHIST~1\\day.dat", "d");
    env.dir.WriteFile(L"History\\History.ie5\\MSHIS~12\\week.dat", "w");
    env.dir.WriteFile(L"History\\AB12CD34\\visit.dat", "v");
    WriteIndex(history + L"\\index.dat", "AB12CD34", 120);   // shorter than 500 bytes

    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {&form->cbClearHist});
    form->cmdExecute.Click();
    EXPECT_TRUE(env.sys.steps.empty());   // browser not started, clock untouched
    EXPECT_FALSE(FileExists(history + L"\\MSHIST~1\\day.dat"));
    EXPECT_FALSE(FileExists(history + L"\\History.ie5\\MSHIS~12\\week.dat"));
    EXPECT_TRUE(FileExists(history + L"\\AB12CD34\\visit.dat"));
    EXPECT_EQ(form->fsb.PanelText(0), kErasedText);
    RegKey privacy = OpenKey(HKEY_CURRENT_USER, kEraserPrivacyKey, false);
    EXPECT_EQ(GetString(privacy.get(), L"History").value_or(L"?"), history);

    WriteIndex(history + L"\\index.dat", "AB12CD34", 600);
    form->cmdExecute.Click();
    EXPECT_FALSE(FileExists(history + L"\\AB12CD34\\visit.dat"));
    EXPECT_TRUE(FileExists(history + L"\\index.dat"));
    EXPECT_EQ(env.sys.steps, (std::vector<std::wstring>{L"get", L"set 15 10:0:0", L"browser", L"wait 2000",
                                                       L"set 14 10:0:3"}));
    EXPECT_EQ(env.sys.clock.wDay, 14);
}

TEST(EraserWindow, CacheIndexNamesTheFoldersAndAShortOneStopsTheRun) {
    EraserEnv env;
    std::wstring cache = env.dir / L"TIF";
    env.ShellFolderValue(L"Cache", cache);
    env.dir.WriteFile(L"TIF\\Content.IE5\\QX7P2KD1\\page[1].htm", "p");
    env.dir.WriteFile(L"TIF\\Content.IE5\\OTHER\\keep.htm", "k");
    WriteIndex(cache + L"\\content.ie5\\index.dat", "..QX7P2KD1..", 700);
    OpenKey(HKEY_LOCAL_MACHINE, IeKey(L"5.0\\Cache\\Extensible Cache\\MSHist01"), true);
    OpenKey(HKEY_LOCAL_MACHINE, IeKey(L"Cache\\Extensible Cache\\x"), true);

    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {&form->cbCache});
    form->cmdExecute.Click();
    EXPECT_FALSE(FileExists(cache + L"\\Content.IE5\\QX7P2KD1\\page[1].htm"));
    EXPECT_TRUE(FileExists(cache + L"\\Content.IE5\\OTHER\\keep.htm"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, IeKey(L"5.0\\Cache\\Extensible Cache")));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, IeKey(L"Cache\\Extensible Cache")));
    EXPECT_EQ(env.sys.steps, std::vector<std::wstring>{L"browser"});
    EXPECT_EQ(form->fsb.PanelText(0), kErasedText);

    WriteIndex(cache + L"\\content.ie5\\index.dat", "QX7P2KD1", 300);
    int ended = 0;
    form->OnRunEnded = [&] { ++ended; };
    form->cmdExecute.Click();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(form->RunCompleted);
    EXPECT_EQ(form->fsb.PanelText(0), L"");
    EXPECT_EQ(env.dialogs.Count(), 1u);   // the error report
}

TEST(EraserWindow, NetscapeTracesBelowItsFolder) {
    EraserEnv env;
    RegKey nav = OpenKey(HKEY_LOCAL_MACHINE, L"Software\\Netscape\\Netscape Navigator", true);
    SetString(nav.get(), L"CurrentVersion", L"4.7 (en)");
    RegKey main = OpenKey(HKEY_LOCAL_MACHINE, L"Software\\Netscape\\Netscape Navigator\\4.7 (en)\\Main", true);
    SetString(main.get(), L"Install Directory", env.dir / L"Netscape\\Communicator\\");
    const std::wstring me = env.dir / L"Netscape\\Communicator\\Users\\me\\";
    env.dir.WriteFile(L"Netscape\\Communicator\\Users\\me\\cookies.txt", "c");
    env.dir.WriteFile(L"Netscape\\Communicator\\Users\\me\\netscape.hst", "h");
    env.dir.WriteFile(L"Netscape\\Communicator\\Users\\me\\prefs.js",
                      "user_pref(\"browser.url_history.URL_1\", \"http://a/\");\nuser_pref(\"x\", 1);\n");
    env.dir.WriteFile(L"Netscape\\Communicator\\Users\\me\\Cache\\M1.htm", "1");
    env.dir.WriteFile(L"Netscape\\Communicator\\Users\\me\\Cache\\A0\\M2.gif", "2");
    env.dir.WriteFile(L"Netscape\\Communicator\\Users\\me\\bookmark.htm", "b");
    env.dir.WriteFile(L"Netscape\\cookies.txt", "outside");   // above the Netscape folder

    const std::wstring locked = me + L"Cache\\A0\\M2.gif";
    UniqueHandle hold(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));

    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {&form->cbCookies, &form->cbCache, &form->cbClearHist, &form->cbURLList});
    form->cmdExecute.Click();
    hold.reset();
    // The file the shell could not remove from the cache is reported, not passed over.
    EXPECT_EQ(form->LastFailedFiles(), std::vector<std::wstring>{locked});
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_NE(env.dialogs.Last().text.find(locked), std::wstring::npos);
    EXPECT_TRUE(FileExists(locked));
    EXPECT_FALSE(FileExists(me + L"Cache\\M1.htm"));
    EXPECT_FALSE(FileExists(me + L"cookies.txt"));
    EXPECT_FALSE(FileExists(me + L"netscape.hst"));
    EXPECT_EQ(ReadTextFile(me + L"prefs.js"), "user_pref(\"x\", 1);\n");
    EXPECT_TRUE(DirectoryExists(me + L"Cache"));
    EXPECT_TRUE(FileExists(me + L"bookmark.htm"));
    EXPECT_TRUE(FileExists(env.dir / L"Netscape\\cookies.txt"));
    EXPECT_EQ(NetscapeFolder().value_or(L"?"), env.dir / L"Netscape\\Communicator\\");
    // No Internet Explorer folders are known: nothing was recorded for the next start.
    RegKey privacy = OpenKey(HKEY_CURRENT_USER, kEraserPrivacyKey, false);
    EXPECT_TRUE(!privacy || EnumValueNames(privacy.get()).empty());

    // A Netscape folder whose own path holds "cache" is emptied itself.
    SetString(main.get(), L"Install Directory", env.dir / L"NSCache\\Comm");
    env.dir.WriteFile(L"NSCache\\any.dat", "a");
    EraserEnv::CheckOnly(*form, {&form->cbCache});
    form->cmdExecute.Click();
    EXPECT_TRUE(IsFolderEmpty(env.dir / L"NSCache\\"));
}

TEST(EraserWindow, ShellFolderValuesNamingADriveRootAreNeverEmptied) {
    EraserEnv env;
    ExtraDrive drive(L'X');
    std::wstring precious = drive.WriteFile(L"precious.txt", "keep");
    std::wstring nested = drive.WriteFile(L"docs\\letter.txt", "keep");
    for (const wchar_t* name : {L"Cookies", L"Cache", L"History", L"Recent"}) env.ShellFolderValue(name, drive.root());
    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {&form->cbDocuments, &form->cbCookies, &form->cbCache, &form->cbClearHist});
    form->cmdExecute.Click();
    EXPECT_TRUE(FileExists(precious));
    EXPECT_TRUE(FileExists(nested));
    EXPECT_EQ(env.Messages(), std::vector<std::wstring>{L"Error removing recent documents information."});
    RegKey privacy = OpenKey(HKEY_CURRENT_USER, kEraserPrivacyKey, false);
    EXPECT_TRUE(!privacy || EnumValueNames(privacy.get()).empty());
    EXPECT_TRUE(form->RunCompleted);
}

// In a manual session a refused folder is written to the manual log with the reason; no box
// comes up for it (the Recent folder's own message stays).
TEST(EraserWindow, RefusedFoldersAreWrittenToTheManualLog) {
    EraserEnv env;
    ExtraDrive drive(L'X');
    std::wstring precious = drive.WriteFile(L"precious.txt", "keep");
    env.ShellFolderValue(L"Cookies", drive.root());
    env.ShellFolderValue(L"Cache", L"X:\\.");
    env.ShellFolderValue(L"Recent", env.dir / L"Recent ");
    env.dir.WriteFile(L"Recent\\letter.lnk", "l");
    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {&form->cbDocuments, &form->cbCookies, &form->cbCache});
    form->FormShow();
    form->cmdExecute.Click();
    EXPECT_TRUE(FileExists(precious));
    EXPECT_TRUE(FileExists(env.dir / L"Recent\\letter.lnk"));
    EXPECT_EQ(env.Messages(), std::vector<std::wstring>{L"Error removing recent documents information."});
    form->Close();
    std::string log = env.Log(kLogManualPrivacy);
    EXPECT_TRUE(Contains(log, "\r\n  Folder \"" + Narrow(env.dir / L"Recent ") + "\" was not emptied: ")) << log;
    EXPECT_TRUE(Contains(log, "\r\n  The cookie folder \"X:\" was not erased: ")) << log;
    EXPECT_TRUE(Contains(log, "\r\n  The cache folder \"X:\\.\" was not erased: ")) << log;
}

TEST(EraserWindow, OptionsSeededFromTheBrowserThenRemembered) {
    EraserEnv env;
    OpenKey(HKEY_CURRENT_USER, IeKey(L"Cache"), true);
    SetDword(OpenKey(HKEY_CURRENT_USER, IeKey(L"Cache"), true).get(), L"Persistent", 1);
    SetDword(OpenKey(HKEY_CURRENT_USER, IeKey(L"5.0\\Cache"), true).get(), L"Persistent", 0);
    SetDword(OpenKey(HKEY_CURRENT_USER, IeKey(L"Url History"), true).get(), L"DaysToKeep", 5);
    SetDword(OpenKey(HKEY_CURRENT_USER, IeKey(L"5.0\\Url History"), true).get(), L"DaysToKeep", 12);
    {
        auto form = env.Make();
        EXPECT_TRUE(form->cbPersistent.Checked());
        EXPECT_EQ(form->seHistory.Value(), 12);
        EXPECT_TRUE(form->cbAOL.Checked() && form->cbFind.Checked());
        form->cbPersistent.SetChecked(false);
        form->cbAOL.SetChecked(false);
        form->seHistory.SetValue(33);
        form->Close();
    }
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kEraserSettingsKey));
    auto again = env.Make();
    EXPECT_FALSE(again->cbPersistent.Checked());
    EXPECT_FALSE(again->cbAOL.Checked());
    EXPECT_EQ(again->seHistory.Value(), 33);
    EXPECT_EQ(again->Caption(), L"The Eraser");
}

// The Web Browsers page: caches on by default, the kinds a browser's files do not allow
// disabled and never taken from the stored options, the rest remembered.
TEST(EraserWindow, BrowserBoxesDefaultToCachesAndAreRemembered) {
    EraserEnv env;
    const auto& browsers = KnownBrowsers();
    const size_t firefox = browsers.size() - 1;
    WriteRegInteger(kEraserSettingsKey, L"cbFirefoxHistory", 1);   // stored by hand: still off
    {
        auto form = env.Make();
        for (size_t b = 0; b < browsers.size(); ++b)
            for (size_t i = 0; i < kBrowserItemCount; ++i) {
                auto item = static_cast<BrowserItem>(i);
                EXPECT_EQ(form->BrowserBox(b, item).Checked(), item == BrowserItem::Cache) << b << " " << i;
                EXPECT_EQ(form->BrowserBox(b, item).Enabled(), BrowserItemSupported(browsers[b].family, item));
            }
        EXPECT_FALSE(form->BrowserBox(firefox, BrowserItem::History).Enabled());
        EXPECT_FALSE(form->BrowserBox(0, BrowserItem::FormData).Enabled());
        form->BrowserBox(0, BrowserItem::Cookies).SetChecked(true);
        form->BrowserBox(firefox, BrowserItem::Cache).SetChecked(false);
        form->Close();
    }
    auto again = env.Make();
    EXPECT_TRUE(again->BrowserBox(0, BrowserItem::Cookies).Checked());
    EXPECT_FALSE(again->BrowserBox(firefox, BrowserItem::Cache).Checked());
    EXPECT_FALSE(again->BrowserBox(firefox, BrowserItem::History).Checked());
}

// Every box of every browser over fixture profiles, one of them in use: the window erases all
// it may, keeps bookmarks, passwords and settings, says which profile was left and why, in its
// log and on screen, and counts the space.
TEST(EraserWindow, BrowserTracesErasedButAProfileInUseIsLeftAndSaid) {
    EraserEnv env;
    BrowserFixture b(env.dir / L"Roaming", env.dir / L"Local", env.dir / L"Elsewhere");
    env.sys.browserUsers = {b.user};
    env.sys.freeSpace = {1'000'000, 1'100'000};
    UniqueHandle running(::CreateFileW((b.foxRelative + L"\\parent.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                       nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(running.valid());
    auto form = env.Make();
    EraserEnv::CheckOnly(*form, {});
    for (size_t i = 0; i < KnownBrowsers().size(); ++i)
        for (size_t k = 0; k < kBrowserItemCount; ++k)
            if (form->BrowserBox(i, static_cast<BrowserItem>(k)).Enabled())
                form->BrowserBox(i, static_cast<BrowserItem>(k)).SetChecked(true);
    form->FormShow();
    form->cmdExecute.Click();

    EXPECT_EQ(b.Missing(b.kept), std::vector<std::wstring>{});
    EXPECT_EQ(b.Present(b.caches), std::vector<std::wstring>{});
    for (const auto* list : {&b.cookies, &b.chromeHistory, &b.sessions, &b.foxForms})
        for (const auto& f : *list) EXPECT_EQ(Exists(f), f.rfind(b.foxRelative, 0) == 0) << Narrow(f);
    const std::wstring inUse = L"Mozilla Firefox, profile \"default-release\"";
    EXPECT_EQ(form->LastBrowsersInUse(), std::vector<std::wstring>{inUse});
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_NE(env.dialogs.Last().text.find(L"These browsers are running, so only their caches were erased"),
              std::wstring::npos);
    EXPECT_NE(env.dialogs.Last().text.find(inUse), std::wstring::npos);
    EXPECT_TRUE(form->LastFailedFiles().empty());
    EXPECT_EQ(ReadCounter(L"EraserBytes"), 100'000u);
    form->Close();
    std::string log = env.Log(kLogManualPrivacy);
    EXPECT_TRUE(Contains(log, "\r\n  Clearing Web Browser Information\r\n")) << log;
    EXPECT_TRUE(Contains(log, "\r\n  Mozilla Firefox, profile \"default-release\" is in use (the browser is running)"))
        << log;
    EXPECT_TRUE(Contains(log, "\r\n  Google Chrome, profile \"Profile 1\": history: 4 items removed")) << log;
    EXPECT_TRUE(Contains(log, "\r\n  Mozilla Firefox, profile \"work\": history was left: places.sqlite holds the "
                              "bookmarks too.\r\n"))
        << log;
}

// Not a check: shows the window for a screenshot until the file named by KES_SHOT_DONE exists;
// with KES_SHOT_BUSY set it stays in the middle of a run (the history purge's wait).
TEST(EraserWindow, DISABLED_ShowForScreenshot) {
    struct HoldingSystem : FakeSystem {
        std::wstring done;
        void PumpFor(DWORD) override { PumpUntil([&] { return FileExists(done); }, 60000); }
    };
    EraserEnv env;
    env.ShellFolderValue(L"Recent", env.dir.MakeDir(L"Recent"));
    env.ShellFolderValue(L"History", env.dir / L"History");
    WriteIndex(env.dir / L"History\\index.dat", "AB12CD34", 600);
    wchar_t done[MAX_PATH] = L"", page[8] = L"0", busy[8] = L"";
    ::GetEnvironmentVariableW(L"KES_SHOT_DONE", done, MAX_PATH);
    ::GetEnvironmentVariableW(L"KES_SHOT_PAGE", page, 8);
    ::GetEnvironmentVariableW(L"KES_SHOT_BUSY", busy, 8);
    HoldingSystem holding;
    holding.done = done;
    holding.freeSpace = {1'000'000, 3'048'000};
    env.sys.freeSpace = holding.freeSpace;
    TfrmNet form(busy[0] ? static_cast<EraserSystem*>(&holding) : &env.sys);
    form.pc.SetActivePage(form.pc.Page(_wtoi(page) % form.pc.PageCount()));
    form.Show();
    form.cmdExecute.Click();
    PumpUntil([&] { return FileExists(done); }, 60000);
}
