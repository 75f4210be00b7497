#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <algorithm>
#include "core/common.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/winhandle.h"
#include "scan/ShellLink.h"
#include "tests/support/shortcuts.h"
#include "tests/support/testenv.h"
#include "tools/shortcuts/engine/linkscan.h"

using namespace kestest;

namespace {

TShellLinkInfo Target(const std::wstring& path, bool shellObject = false) {
    TShellLinkInfo info;
    info.PathName = path;
    info.ShellObjectOnly = shellObject;
    return info;
}

const char* VerdictName(LinkVerdict v) {
    switch (v) {
    case LinkVerdict::Invalid: return "Invalid";
    case LinkVerdict::Valid: return "Valid";
    case LinkVerdict::InMoveFolder: return "InMoveFolder";
    case LinkVerdict::Parked: return "Parked";
    case LinkVerdict::Unreadable: return "Unreadable";
    case LinkVerdict::Removable: return "Removable";
    case LinkVerdict::NoPath: return "NoPath";
    }
    return "?";
}

std::vector<std::wstring> ScanRows(const std::wstring& folder, const LinkRuleOptions& options,
                                   std::vector<LinkRow>* rows = nullptr) {
    ShortcutScanner scanner;
    scanner.Options = options;
    std::vector<std::wstring> names;
    scanner.OnRow = [&](const LinkRow& r) {
        names.push_back(r.name);
        if (rows) rows->push_back(r);
    };
    scanner.ScanFolder(folder);
    return names;
}

}  // namespace

// The rule's edge cases on what a shortcut says; the drives are the test prefix's own
// (Y: a CD-ROM, W: a network drive, V: a removable drive).
TEST(LinkRule, TableOfTargets) {
    ScratchFolder dir;
    ExtraDrive cd(L'Y'), net(L'W'), stick(L'V');
    std::wstring file = dir.WriteFile(L"app\\prog.exe", "MZ");
    std::wstring lnk = dir / L"links\\a.lnk";
    LinkRuleOptions exclude, include;
    include.excludeRemovable = false;
    LinkRuleOptions remoteShare = exclude;
    remoteShare.driveType = [](const std::wstring& root) {
        return root == L"\\\\server\\share\\" ? static_cast<UINT>(DRIVE_REMOTE) : ::GetDriveTypeW(root.c_str());
    };
    struct Case {
        TShellLinkInfo info;
        const LinkRuleOptions* options;
        LinkVerdict verdict;
    } cases[] = {
        {Target(file), &exclude, LinkVerdict::Valid},
        {Target(dir / L"app"), &exclude, LinkVerdict::Valid},                        // a folder
        {Target(dir / L"app\\"), &exclude, LinkVerdict::Valid},
        {Target(dir / L"app\\gone.exe"), &exclude, LinkVerdict::Invalid},
        {Target(dir / L"gone\\"), &exclude, LinkVerdict::Invalid},                   // a missing folder
        {Target(L"C:\\"), &exclude, LinkVerdict::NoPath},
        {Target(L"Q:\\"), &exclude, LinkVerdict::NoPath},                            // even on an absent drive
        {Target(L"   "), &exclude, LinkVerdict::NoPath},
        {Target(L"", true), &exclude, LinkVerdict::NoPath},                          // a shell object
        {Target(L"%windir%\\notepad.exe"), &exclude, LinkVerdict::Valid},            // judged after expansion
        {Target(L"%windir%\\kes-no-such-program.exe"), &exclude, LinkVerdict::Invalid},
        {Target(L"Y:\\gone\\setup.exe"), &exclude, LinkVerdict::Removable},
        {Target(L"Y:\\gone\\setup.exe"), &include, LinkVerdict::Invalid},
        {Target(L"W:\\gone\\tool.exe"), &exclude, LinkVerdict::Removable},
        {Target(L"W:\\gone\\tool.exe"), &include, LinkVerdict::Invalid},
        {Target(L"\\\\server\\share\\tool.exe"), &remoteShare, LinkVerdict::Removable},
        {Target(L"V:\\gone\\tool.exe"), &exclude, LinkVerdict::Invalid},   // a removable drive is no CD-ROM
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerdictName(JudgeLink(lnk, c.info, *c.options)), std::string(VerdictName(c.verdict)))
            << Narrow(c.info.PathName);
    // The row shows environment strings as stored. (Wine's shortcut object cannot store them:
    // it takes "%windir%\..." for a relative path, so this is shown on the record.)
    TShellLinkInfo env = Target(L"%windir%\\kes-no-such-program.exe");
    env.Description = L"Gone";
    LinkRow row = LinkRowOf(lnk, env);
    EXPECT_EQ(row.name, L"a");
    EXPECT_EQ(row.target, L"%windir%\\kes-no-such-program.exe");
    EXPECT_EQ(row.location, lnk);
    EXPECT_EQ(row.description, L"Gone");
}

TEST(LinkRule, TheMoveToFolderIsSkippedByWholeFolderNames) {
    LinkRuleOptions o;
    o.moveFolder = L"C:\\DEAD LINKS";
    TShellLinkInfo gone = Target(L"C:\\kes-gone\\x.exe");
    struct Case {
        const wchar_t* file;
        LinkVerdict verdict;
    } cases[] = {
        {L"C:\\Dead Links\\a.lnk", LinkVerdict::InMoveFolder},
        {L"C:\\Dead Links\\Old\\Games\\b.lnk", LinkVerdict::InMoveFolder},
        {L"C:\\c.lnk", LinkVerdict::Invalid},
        {L"C:\\Dead Links Archive\\d.lnk", LinkVerdict::Invalid},   // another folder, not below it
        {L"D:\\Backup\\C\\DEAD LINKS\\e.lnk", LinkVerdict::Invalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerdictName(JudgeLink(c.file, gone, o)), std::string(VerdictName(c.verdict))) << Narrow(c.file);
    o.moveFolder = L"C:\\Dead Links\\";   // a trailing backslash changes nothing
    EXPECT_EQ(JudgeLink(L"C:\\Dead Links\\a.lnk", gone, o), LinkVerdict::InMoveFolder);
    o.moveFolder = L"";                   // an empty box skips nothing
    EXPECT_EQ(JudgeLink(L"C:\\Dead Links\\a.lnk", gone, o), LinkVerdict::Invalid);
}

// Real shortcut files: what is listed, with which columns.
TEST(LinkRule, ShortcutFilesAndTheirRows) {
    ScratchFolder dir;
    std::wstring lnkDir = dir.MakeDir(L"Start Menu\\Programs");
    MakeShortcut(lnkDir + L"Notepad.lnk", GetWindowsFolder() + L"\\notepad.exe");
    ShortcutSpec gone;
    gone.target = dir / L"Tools\\kes-gone-tool.exe";
    gone.description = L"A tool that was removed";
    MakeShortcut(lnkDir + L"Gone Tool.lnk", gone);
    MakeShellObjectShortcut(lnkDir + L"Control Panel.lnk");
    dir.WriteFile(L"Start Menu\\Programs\\Broken.lnk", "not a shortcut");
    // A folder with a Unicode name, named through its 8.3 alias in the shortcut.
    std::wstring unicode = dir.MakeDir(L"Εφαρμογή με μακρύ όνομα");
    std::wstring alias = ShortPathName(unicode);
    ASSERT_NE(alias, unicode);
    MakeShortcut(lnkDir + L"Greek.lnk", IncludeTrailingBackslash(alias) + L"missing.exe");

    LinkRow row;
    EXPECT_EQ(JudgeShortcut(lnkDir + L"Notepad.lnk", {}, row), LinkVerdict::Valid);
    EXPECT_EQ(JudgeShortcut(lnkDir + L"Control Panel.lnk", {}, row), LinkVerdict::NoPath);
    EXPECT_EQ(JudgeShortcut(lnkDir + L"Broken.lnk", {}, row), LinkVerdict::Unreadable);

    std::vector<LinkRow> rows;
    std::vector<std::wstring> names = ScanRows(dir.path(), {}, &rows);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::wstring>{L"Gone Tool", L"Greek"}));
    for (const LinkRow& r : rows) {
        EXPECT_EQ(r.location, lnkDir + r.name + L".lnk");
        if (r.name == L"Gone Tool") {
            EXPECT_EQ(r.target, dir / L"Tools\\kes-gone-tool.exe");
            EXPECT_EQ(r.description, L"A tool that was removed");
        } else {
            EXPECT_EQ(r.target, IncludeTrailingBackslash(unicode) + L"missing.exe");   // long form
        }
        EXPECT_FALSE(r.FolderTarget());
    }
}

TEST(LinkScan, HiddenFoldersAndStopping) {
    ScratchFolder dir;
    std::wstring hidden = dir.MakeDir(L"hidden");
    ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    for (int i = 0; i < 5; ++i)
        MakeShortcut(hidden + L"h" + std::to_wstring(i) + L".lnk", dir / (L"gone" + std::to_wstring(i) + L".exe"));
    MakeShortcut(dir / L"folder.lnk", dir / L"gone folder\\");
    dir.WriteFile(L"notalink.lnkx", "x");   // "*.lnk" is a long-name match only
    std::vector<LinkRow> rows;
    EXPECT_EQ(ScanRows(dir.path(), {}, &rows).size(), 6u);
    bool sawFolder = false;
    for (const LinkRow& r : rows) sawFolder = sawFolder || (r.name == L"folder" && r.FolderTarget());
    EXPECT_TRUE(sawFolder);

    ShortcutScanner scanner;
    int found = 0;
    scanner.OnRow = [&](const LinkRow&) { ++found; };
    scanner.StopRequested = [&] { return found >= 2; };
    scanner.ScanFolder(dir.path());
    EXPECT_EQ(found, 2);
}

// The startup manager parks a disabled StartUp shortcut beside the program; its target may be
// gone, but it is that entry's only copy and not the scan's to list.
TEST(LinkScan, TheStartupManagersParkingFoldersArePassedOver) {
    ScratchFolder dir;
    struct ProgramAt {
        explicit ProgramAt(const std::wstring& f) { SetProgramFolderOverride(f); }
        ~ProgramAt() { SetProgramFolderOverride(L""); }
    } program(dir.MakeDir(L"prog"));
    dir.MakeDir(L"prog\\StartUp\\Disabled");
    dir.MakeDir(L"prog\\StartUp\\Disabled (All Users)");
    dir.MakeDir(L"prog\\StartUp\\Disabled Old");
    dir.MakeDir(L"Links");
    MakeShortcut(dir / L"prog\\StartUp\\Disabled\\Parked.lnk", dir / L"gone\\tool.exe");
    MakeShortcut(dir / L"prog\\StartUp\\Disabled (All Users)\\Shared.lnk", dir / L"gone\\shared.exe");
    MakeShortcut(dir / L"prog\\StartUp\\Disabled Old\\Elsewhere.lnk", dir / L"gone\\old.exe");   // another folder
    MakeShortcut(dir / L"Links\\Broken.lnk", dir / L"gone\\broken.exe");
    std::vector<std::wstring> names = ScanRows(dir.path(), {});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Broken", L"Elsewhere"}));
    LinkRow row;
    EXPECT_EQ(JudgeShortcut(dir / L"prog\\StartUp\\Disabled\\Parked.lnk", {}, row), LinkVerdict::Parked);
}

TEST(LinkScan, StartMenuFoldersAreTheShellsOwn) {
    std::vector<std::wstring> menus = StartMenuFolders();
    ASSERT_FALSE(menus.empty());
    std::wstring start = ShellFolderPath(CSIDL_STARTMENU);
    ASSERT_FALSE(start.empty());
    EXPECT_TRUE(SameText(menus[0], IncludeTrailingBackslash(start)));
    for (const auto& m : menus) {
        EXPECT_EQ(m.back(), L'\\');
        EXPECT_FALSE(SameText(m, IncludeTrailingBackslash(GetWindowsFolder()) + L"Start Menu\\"));
    }
}

// --- the moved-target search -----------------------------------------------------------------

TEST(MovedTargets, EachRootIsWalkedOnceForAllRows) {
    ScratchFolder dir;
    std::wstring c = dir.MakeDir(L"C"), d = dir.MakeDir(L"D");
    dir.WriteFile(L"C\\tools\\b\\Editor.exe", "x");
    dir.WriteFile(L"C\\tools\\a\\EDITOR.EXE", "x");   // two of the name on one drive: both, in walk order
    dir.WriteFile(L"D\\Editor.exe", "x");              // on the second drive: not taken
    dir.WriteFile(L"D\\games\\chess.exe", "x");        // only on the second drive
    dir.WriteFile(L"C\\misc\\readme.txt", "x");
    for (int i = 0; i < 20; ++i) dir.MakeDir(L"C\\deep\\f" + std::to_wstring(i));
    // A target named by the 8.3 alias of another file: Wine's aliases are hashed, and an alias
    // never stands for a different long name.
    std::wstring other = dir.WriteFile(L"C\\misc\\A rather long file name.document", "x");
    std::wstring aliasName = ExtractFileName(ShortPathName(other));
    ASSERT_NE(aliasName, L"A rather long file name.document");

    std::vector<std::wstring> targets = {
        L"Q:\\Program Files\\Editor\\editor.exe", L"Q:\\Games\\Chess.exe", L"Q:\\Old\\folder\\",
        L"Q:\\gone\\" + aliasName, L"Q:\\gone\\nowhere.exe", L"Q:\\Other\\Editor.exe"};
    MovedTargetSearch search;
    std::vector<std::pair<size_t, std::wstring>> order;
    search.OnMatch = [&](size_t row, const std::wstring& path) { order.emplace_back(row, path); };
    auto found = search.Search(targets, {c, d});
    ASSERT_EQ(found.size(), targets.size());
    EXPECT_EQ(found[0], (std::vector<std::wstring>{c + L"tools\\a\\EDITOR.EXE", c + L"tools\\b\\Editor.exe"}));
    EXPECT_EQ(found[5], found[0]);   // two rows looking for one name share the walk
    EXPECT_EQ(found[1], (std::vector<std::wstring>{d + L"games\\chess.exe"}));
    EXPECT_TRUE(found[2].empty());   // a folder target has no file name to look for
    EXPECT_TRUE(found[3].empty());
    EXPECT_TRUE(found[4].empty());
    EXPECT_EQ(order.size(), 5u);
    // C holds 26 folders (itself, tools, a, b, misc, deep and its 20), D 2: every folder once.
    EXPECT_EQ(search.FoldersWalked(), 26 + 2);

    // Once every row has found something the later roots are not walked.
    MovedTargetSearch second;
    auto again = second.Search({L"Q:\\x\\readme.txt"}, {c, d});
    EXPECT_EQ(again[0], (std::vector<std::wstring>{c + L"misc\\readme.txt"}));
    EXPECT_EQ(second.FoldersWalked(), 26);

    // A stop ends the walk.
    MovedTargetSearch stopped;
    int folders = 0;
    stopped.OnPump = [&] { ++folders; };
    stopped.StopRequested = [&] { return folders >= 3; };
    stopped.Search(targets, {c, d});
    EXPECT_LE(stopped.FoldersWalked(), 3);
}

TEST(MovedTargets, TheFileNameLookedFor) {
    ScratchFolder dir;
    std::wstring file = dir.WriteFile(L"Εργαλείο επεξεργασίας.exe", "x");
    EXPECT_EQ(MovedTargetSearch::TargetFileName(ShortPathName(file)), L"Εργαλείο επεξεργασίας.exe");
    EXPECT_EQ(MovedTargetSearch::TargetFileName(L"%windir%\\kes-gone.exe"), L"kes-gone.exe");
    EXPECT_EQ(MovedTargetSearch::TargetFileName(L"C:\\Old\\"), L"");
    EXPECT_EQ(MovedTargetSearch::TargetFileName(L"  "), L"");
}

// A file of the target's name is taken only when it is plausibly the same program.
TEST(MovedTargets, CandidatesAreJudgedByWhatTheShortcutStillKnows) {
    auto link = [](const wchar_t* name, const wchar_t* target, const wchar_t* description = L"",
                   const wchar_t* working = L"", const wchar_t* icon = L"") {
        LinkRow r;
        r.name = name;
        r.target = target;
        r.description = description;
        r.workingDirectory = working;
        r.iconLocation = icon;
        return r;
    };
    const LinkRow oldGame = link(L"Uninstall Old Game", L"C:\\Program Files\\OldGame\\uninst.exe", L"",
                                 L"C:\\Program Files\\OldGame", L"C:\\Program Files\\OldGame\\uninst.exe");
    const LinkRow unzipper = link(L"Unzipper", L"C:\\Program Files\\Unzipper\\unzip.exe", L"Unpacks archives");
    const LinkRow readme = link(L"Read Me", L"C:\\Program Files\\Unzipper\\readme.txt");
    const LinkRow game = link(L"Chess", L"C:\\Games\\chess.exe", L"", L"D:\\Saved Games\\Knight Data");
    const ProgramVersionTexts none;
    const ProgramVersionTexts noteTaker{L"NoteTaker", L"Quill Works", L"NoteTaker Uninstaller"};
    const ProgramVersionTexts photo{L"PhotoMagic", L"Pixel Works", L"Photo editor"};
    const ProgramVersionTexts unzipperVersion{L"Unzipper Pro", L"Archive Folk", L""};
    const ProgramVersionTexts oldGameVersion{L"Old Game", L"", L""};
    struct Case {
        const LinkRow* row;
        const wchar_t* candidate;
        const ProgramVersionTexts* version;
        CandidateFit fit;
    } cases[] = {
        // A name many programs share: only its folder can tell.
        {&oldGame, L"C:\\Program Files\\NoteTaker\\uninst.exe", &none, CandidateFit::Rejected},
        {&oldGame, L"C:\\Program Files\\NoteTaker\\uninst.exe", &noteTaker, CandidateFit::Rejected},
        {&oldGame, L"D:\\Games\\OldGame\\uninst.exe", &none, CandidateFit::Strong},
        {&oldGame, L"D:\\Old Game\\uninst.exe", &none, CandidateFit::Strong},          // "Old Game" is "OldGame"
        {&oldGame, L"D:\\Stuff\\uninst.exe", &oldGameVersion, CandidateFit::Weak},     // its version alone
        {&readme, L"X:\\Other\\readme.txt", &none, CandidateFit::Rejected},
        {&readme, L"X:\\Apps\\Unzipper\\readme.txt", &none, CandidateFit::Strong},
        // A name of its own.
        {&unzipper, L"X:\\Apps\\Unzipper\\unzip.exe", &none, CandidateFit::Strong},    // moved with its folder
        {&unzipper, L"X:\\Apps\\UNZIPPER 2\\bin\\unzip.exe", &none, CandidateFit::Strong},
        {&unzipper, L"X:\\Tools\\Misc\\unzip.exe", &none, CandidateFit::Weak},         // nothing either way
        {&unzipper, L"X:\\Tools\\Misc\\unzip.exe", &photo, CandidateFit::Rejected},    // another program's
        {&unzipper, L"X:\\Tools\\Misc\\unzip.exe", &unzipperVersion, CandidateFit::Strong},
        {&game, L"E:\\Misc\\Knight\\chess.exe", &none, CandidateFit::Strong},           // its working folder's name
        {&game, L"E:\\Misc\\Chess Master\\chess.exe", &none, CandidateFit::Strong},     // the shortcut's own name
        {&game, L"E:\\Misc\\Chess Master\\chess.exe", &photo, CandidateFit::Weak},     // ... against its version
        {&game, L"E:\\Misc\\Board\\chess.exe", &none, CandidateFit::Weak},
    };
    auto fitName = [](CandidateFit f) {
        return f == CandidateFit::Strong ? "Strong" : f == CandidateFit::Weak ? "Weak" : "Rejected";
    };
    for (const Case& c : cases)
        EXPECT_STREQ(fitName(JudgeCandidate(*c.row, c.candidate, *c.version).fit), fitName(c.fit))
            << Narrow(c.row->name) << " / " << Narrow(c.candidate);

    // A folder that kept the old one's icon file at the same place agrees, whatever its name.
    ScratchFolder dir;
    std::wstring moved = dir.WriteFile(L"Renamed\\unzip.exe", "MZ");
    dir.WriteFile(L"Renamed\\res\\archive.ico", "ico");
    LinkRow withIcon = unzipper;
    withIcon.iconLocation = L"C:\\Program Files\\Unzipper\\res\\archive.ico";
    EXPECT_EQ(JudgeCandidate(withIcon, moved, none).fit, CandidateFit::Strong);
    EXPECT_EQ(JudgeCandidate(unzipper, moved, none).fit, CandidateFit::Weak);

    // The version strings of a real program file (the product's own executable, copied).
    std::wstring copy = dir / L"Misc\\tool.exe";
    dir.MakeDir(L"Misc");
    ASSERT_TRUE(::CopyFileW((ProductBinFolder() + L"Kestrune.exe").c_str(), copy.c_str(), FALSE));
    ProgramVersionTexts real = ReadProgramVersionTexts(copy);
    EXPECT_EQ(real.productName, L"Kestrune");
    EXPECT_EQ(real.companyName, L"Ostrel");
    EXPECT_TRUE(ReadProgramVersionTexts(moved).Empty());
    EXPECT_EQ(JudgeCandidate(link(L"Maintenance Suite", L"C:\\Old\\tool.exe"), copy, real).fit, CandidateFit::Strong);
    EXPECT_EQ(JudgeCandidate(link(L"Photo Viewer", L"C:\\Old\\tool.exe"), copy, real).fit, CandidateFit::Rejected);

    for (const wchar_t* shared : {L"uninst.exe", L"UNINSTALL.EXE", L"unins000.exe", L"setup.exe", L"install.exe",
                                  L"readme.txt", L"ReadMe.md", L"license.rtf", L"licence.txt"})
        EXPECT_TRUE(SharedProgramFileName(shared)) << Narrow(shared);
    for (const wchar_t* own : {L"unzip.exe", L"notetaker.exe", L"setupwizard-notes.txt", L"uninstaller-guide.txt"})
        EXPECT_FALSE(SharedProgramFileName(own)) << Narrow(own);
}

TEST(MovedTargets, OnlyASingleStrongCandidateIsAppliedUnasked) {
    using F = CandidateFit;
    auto choice = [](std::vector<std::pair<F, int>> fits) {
        std::vector<TargetCandidate> found;
        for (size_t i = 0; i < fits.size(); ++i) found.push_back({L"X:\\" + std::to_wstring(i), fits[i].first, fits[i].second});
        return RankCandidates(found);
    };
    TargetChoice one = choice({{F::Rejected, 0}, {F::Strong, 8}});
    ASSERT_NE(one.Automatic(), nullptr);
    EXPECT_EQ(one.Automatic()->path, L"X:\\1");
    EXPECT_FALSE(one.NeedsChoice());
    TargetChoice weak = choice({{F::Weak, 0}});
    EXPECT_EQ(weak.Automatic(), nullptr);
    EXPECT_TRUE(weak.NeedsChoice());
    TargetChoice several = choice({{F::Weak, 0}, {F::Strong, 8}, {F::Strong, 12}});
    EXPECT_EQ(several.Automatic(), nullptr);
    ASSERT_EQ(several.candidates.size(), 3u);
    EXPECT_EQ(several.candidates[0].path, L"X:\\2");   // best first
    EXPECT_EQ(several.candidates[2].path, L"X:\\0");
    EXPECT_FALSE(choice({{F::Rejected, 0}}).NeedsChoice());
}

// A rejected file does not end the search for its row: the real target on a later drive is found.
TEST(MovedTargets, ARejectedFileLeavesItsRowLookingOnLaterDrives) {
    ScratchFolder dir;
    std::wstring c = dir.MakeDir(L"C"), d = dir.MakeDir(L"D");
    dir.WriteFile(L"C\\Program Files\\NoteTaker\\uninst.exe", "MZ");
    std::wstring real = dir.WriteFile(L"D\\Backup\\OldGame\\uninst.exe", "MZ");
    std::wstring unzip = dir.WriteFile(L"C\\Apps\\Unzipper\\unzip.exe", "MZ");
    std::vector<LinkRow> rows(2);
    rows[0].name = L"Uninstall Old Game";
    rows[0].target = L"Q:\\Program Files\\OldGame\\uninst.exe";
    rows[1].name = L"Unzipper";
    rows[1].target = L"Q:\\Program Files\\Unzipper\\unzip.exe";
    MovedTargetSearch search;
    int changes = 0;
    auto choices = FindMovedTargets(search, rows, {c, d}, [&](size_t, const TargetChoice&) { ++changes; });
    ASSERT_EQ(choices.size(), 2u);
    ASSERT_NE(choices[0].Automatic(), nullptr);
    EXPECT_EQ(choices[0].Automatic()->path, real);
    ASSERT_EQ(choices[0].candidates.size(), 1u);
    ASSERT_NE(choices[1].Automatic(), nullptr);
    EXPECT_EQ(choices[1].Automatic()->path, unzip);
    EXPECT_EQ(changes, 2);
}

// --- repair and removal --------------------------------------------------------------------------

TEST(ShortcutRepair, AMovedTargetIsRepairedAndEverythingElseKept) {
    ComInit com;
    ScratchFolder dir;
    std::wstring oldExe = dir / L"Old Place\\prog.exe";
    std::wstring newExe = dir.WriteFile(L"New Place\\bin\\prog.exe", "MZ");
    std::wstring icon = dir.WriteFile(L"icons.dll", "MZ");
    ShortcutSpec spec;
    spec.target = oldExe;
    spec.arguments = L"/open \"a b.txt\"";
    spec.description = L"Program";
    spec.workingDirectory = dir / L"work";
    spec.iconLocation = icon;
    spec.iconIndex = 3;
    spec.hotKey = static_cast<WORD>((HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'P');
    std::wstring lnk = dir / L"Prog.lnk";
    MakeShortcut(lnk, spec);

    LinkRow row;
    ASSERT_EQ(JudgeShortcut(lnk, {}, row), LinkVerdict::Invalid);
    auto found = MovedTargetSearch().Search({row.target}, {dir.path()});
    ASSERT_EQ(found[0], (std::vector<std::wstring>{newExe}));

    ShortcutSession session;
    std::vector<std::wstring> log;
    session.OnLog = [&](const std::wstring& l) { log.push_back(l); };
    std::wstring error;
    ASSERT_TRUE(session.Fix(lnk, found[0][0], error)) << Narrow(error);
    EXPECT_EQ(session.FixedCount, 1);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"  Shortcut fixed: " + lnk}));
    EXPECT_EQ(JudgeShortcut(lnk, {}, row), LinkVerdict::Valid);
    TShellLinkInfo back = ReadShellLink(lnk);
    EXPECT_EQ(back.PathName, newExe);
    EXPECT_EQ(back.Arguments, spec.arguments);
    EXPECT_EQ(back.Description, spec.description);
    EXPECT_EQ(back.WorkingDirectory, spec.workingDirectory);
    EXPECT_EQ(back.IconLocation, icon);
    EXPECT_EQ(back.IconIndex, 3);
    EXPECT_EQ(back.HotKey, spec.hotKey);
}

// A program moved with its folder: what the shortcut kept in (or below) the old folder follows
// to the same place in the new one when it is there, else to the new folder or the new target;
// what still exists and what lay elsewhere is kept.
TEST(ShortcutRepair, WorkingFolderAndIconFollowTheMovedProgram) {
    ComInit com;
    ScratchFolder dir;
    const std::wstring old = dir / L"Program Files\\Unzipper\\";   // gone
    const std::wstring now = dir / L"Apps\\Unzipper\\";
    const std::wstring exe = dir.WriteFile(L"Apps\\Unzipper\\unzip.exe", "MZ");
    dir.WriteFile(L"Apps\\Unzipper\\unzipper.ico", "ico");
    dir.MakeDir(L"Apps\\Unzipper\\data");
    const std::wstring work = dir.MakeDir(L"Work"), dll = dir.WriteFile(L"icons.dll", "MZ");
    const std::wstring newFolder = ExcludeTrailingBackslash(now);
    struct Case {
        std::wstring workingDirectory, iconLocation;
        int iconIndex;
        std::wstring wantWorking, wantIcon;
        int wantIndex;
    } cases[] = {
        {ExcludeTrailingBackslash(old), old + L"unzip.exe", 2, newFolder, now + L"unzip.exe", 2},
        {dir / L"PROGRAM FILES\\UNZIPPER\\data", old + L"unzipper.ico", 1, now + L"data", now + L"unzipper.ico", 1},
        {old + L"gone-sub", old + L"res\\gone.ico", 4, newFolder, exe, 0},   // not in the new place
        {ExcludeTrailingBackslash(work), dll, 3, ExcludeTrailingBackslash(work), dll, 3},   // still there
        {L"", L"", 0, L"", L"", 0},
        {dir / L"Elsewhere", dir / L"gone.ico", 5, dir / L"Elsewhere", dir / L"gone.ico", 5},   // not the old folder's
    };
    ShortcutSession session;
    int n = 0;
    for (const Case& c : cases) {
        ShortcutSpec spec;
        spec.target = old + L"unzip.exe";
        spec.workingDirectory = c.workingDirectory;
        spec.iconLocation = c.iconLocation;
        spec.iconIndex = c.iconIndex;
        std::wstring lnk = dir / (L"Unzipper" + std::to_wstring(++n) + L".lnk");
        MakeShortcut(lnk, spec);
        std::wstring error;
        ASSERT_TRUE(session.Fix(lnk, exe, error)) << Narrow(error);
        TShellLinkInfo back = ReadShellLink(lnk);
        EXPECT_EQ(back.PathName, exe);
        EXPECT_TRUE(SameText(back.WorkingDirectory, c.wantWorking)) << n << ": " << Narrow(back.WorkingDirectory);
        EXPECT_TRUE(SameText(back.IconLocation, c.wantIcon)) << n << ": " << Narrow(back.IconLocation);
        EXPECT_EQ(back.IconIndex, c.wantIndex) << n;
    }
}

TEST(ShortcutRepair, AFailedWriteIsNeitherCountedNorLogged) {
    ComInit com;
    ScratchFolder dir;
    std::wstring lnk = dir / L"Held.lnk";
    MakeShortcut(lnk, dir / L"gone.exe");
    std::wstring newExe = dir.WriteFile(L"found\\gone.exe", "MZ");
    ShortcutSession session;
    int lines = 0;
    session.OnLog = [&](const std::wstring&) { ++lines; };
    std::wstring error;
    {
        UniqueHandle held(::CreateFileW(lnk.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        EXPECT_FALSE(session.Fix(lnk, newExe, error));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(session.Fix(dir / L"missing.lnk", newExe, error));
    EXPECT_EQ(session.FixedCount, 0);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(ReadShellLink(lnk).PathName, dir / L"gone.exe");
}

TEST(ShortcutRemoval, CountedOnlyWhenGoneAndLoggedAsItWent) {
    ScratchFolder dir;
    std::wstring a = dir.WriteFile(L"links\\a.lnk", std::string(500, 'a'));
    std::wstring b = dir.WriteFile(L"links\\b.lnk", std::string(700, 'b'));
    std::wstring c = dir.WriteFile(L"links\\c.lnk", std::string(300, 'c'));
    std::wstring d = dir.WriteFile(L"links\\d.lnk", std::string(100, 'd'));
    std::wstring parking = dir.MakeDir(L"parking");
    Remover remover;
    ShortcutSession session;
    std::vector<std::wstring> log;
    session.OnLog = [&](const std::wstring& l) { log.push_back(l); };
    std::wstring error;

    remover.Method = RemovalMethod::Delete;
    EXPECT_TRUE(session.Remove(remover, a, error));
    EXPECT_FALSE(FileExists(a));
    remover.Method = RemovalMethod::Move;
    remover.MoveFolder = parking;
    EXPECT_TRUE(session.Remove(remover, b, error)) << Narrow(error);
    EXPECT_TRUE(FileExists(parking + L"b.lnk"));
    std::wstring reason;
    {
        // Held open without delete sharing: it stays, and the log and the error say why.
        UniqueHandle held(::CreateFileW(c.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        remover.Method = RemovalMethod::Delete;
        EXPECT_FALSE(session.Remove(remover, c, error));
        reason = RemovalGate(std::make_shared<ProtectedFolders>()).Delete(c).reason;
    }
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(error, L"\"" + c + L"\" could not be removed: " + reason + L".");
    EXPECT_TRUE(FileExists(c));
    // A move-to folder that does not exist moves nothing and says so.
    remover.Method = RemovalMethod::Move;
    remover.MoveFolder = dir / L"no such folder";
    EXPECT_FALSE(session.Remove(remover, d, error));
    EXPECT_NE(error.find(L"does not exist"), std::wstring::npos);
    EXPECT_TRUE(FileExists(d));
    EXPECT_FALSE(DirectoryExists(dir / L"no such folder"));
    remover.MoveFolder = L"  ";
    EXPECT_FALSE(session.Remove(remover, d, error));
    EXPECT_TRUE(FileExists(d));

    EXPECT_EQ(session.RemovedCount, 2);
    EXPECT_EQ(session.RemovedBytes, 1200);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"  Permanently deleting: " + a, L"  Relocating " + b + L" to " + parking,
                                              L"  Unable to remove \"" + c + L"\".  The file could not be removed: " +
                                                  reason + L"."}));
    std::vector<std::wstring> totals = session.CloseTotals();
    EXPECT_EQ(totals, (std::vector<std::wstring>{L"NUMBER OF SHORTCUTS FIXED: 0", L"NUMBER OF SHORTCUTS REMOVED: 2",
                                                 L"TOTAL SPACE RECOVERED: 1,200 bytes (0.00 megabytes.)"}));
    ScratchRegistry reg;
    session.FixedCount = 3;
    session.AddToStatistics();
    session.AddToStatistics();
    EXPECT_EQ(ReadCounter(L"ShortFixed"), 6u);
    EXPECT_EQ(ReadCounter(L"ShortRemoved"), 4u);
    EXPECT_EQ(ReadCounter(L"ShortBytes"), 2400u);
}

TEST(ShortcutRemoval, OnlyAnEmptyGroupBelowTheStartMenuIsRemoved) {
    ScratchFolder dir;
    std::wstring menu = dir.MakeDir(L"Start Menu");
    std::wstring empty = dir.MakeDir(L"Start Menu\\Programs\\Old Game");
    std::wstring withHidden = dir.MakeDir(L"Start Menu\\Programs\\Kept");
    std::wstring hiddenFile = dir.WriteFile(L"Start Menu\\Programs\\Kept\\desktop.ini", "x");
    ::SetFileAttributesW(hiddenFile.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    std::wstring outside = dir.MakeDir(L"Elsewhere\\Empty");
    std::wstring emptyMenu = dir.MakeDir(L"Other Menu");
    std::vector<std::wstring> menus = {menu, emptyMenu};
    std::wstring error;
    ShortcutSession session;
    std::vector<std::wstring> log;
    session.OnLog = [&](const std::wstring& l) { log.push_back(l); };
    EXPECT_FALSE(session.RemoveEmptyGroup(menu, menus, error));
    EXPECT_FALSE(session.RemoveEmptyGroup(emptyMenu, menus, error));   // the Start Menu itself
    EXPECT_TRUE(DirectoryExists(emptyMenu));
    EXPECT_FALSE(session.RemoveEmptyGroup(outside, menus, error));
    EXPECT_TRUE(DirectoryExists(outside));
    EXPECT_FALSE(session.RemoveEmptyGroup(withHidden, menus, error));
    EXPECT_TRUE(DirectoryExists(withHidden));
    EXPECT_FALSE(session.RemoveEmptyGroup(menu + L"Programs\\..\\..\\Elsewhere\\Empty", menus, error));
    EXPECT_TRUE(DirectoryExists(outside));
    EXPECT_FALSE(session.RemoveEmptyGroup(menu + L"Programs\\Missing", menus, error));
    EXPECT_TRUE(session.RemoveEmptyGroup(empty, menus, error));
    EXPECT_FALSE(DirectoryExists(empty));
    EXPECT_EQ(log, (std::vector<std::wstring>{L"  Removing empty Start Menu group: " + ExcludeTrailingBackslash(empty)}));
    EXPECT_TRUE(DirectoryExists(menu + L"Programs"));
}
