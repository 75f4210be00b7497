#include "widgets/help.h"
#include <algorithm>
#include <memory>
#include "core/common.h"
#include "core/paths.h"
#include "widgets/Hint.h"
#include "core/shellopen.h"
#include "widgets/checkedlist.h"

const std::vector<HelpTopicText>& HelpTopics() {
    static const std::vector<HelpTopicText> topics = {
        {L"Welcome_to_Ostrel_Kestrune", L"Welcome to Kestrune",
         L"Kestrune keeps a Windows system tidy. The navigator opens one tool per button:\r\n\r\n"
         L"- Junk Files: temporary, backup and left-over files, and zero-length files.\r\n"
         L"- Eraser: Internet cache, cookies, history, typed addresses and recent-document lists.\r\n"
         L"- Shortcuts: shortcuts whose target is gone.\r\n"
         L"- Uninstall: entries of the uninstall list whose program is gone.\r\n"
         L"- Duplicates: files with the same content.\r\n"
         L"- Registry: values that name missing files or folders.\r\n"
         L"- Startup: the programs that start with Windows.\r\n"
         L"- Install Monitor: the changes an installer makes.\r\n"
         L"- Schedule: unattended junk, eraser and registry runs.\r\n\r\n"
         L"Every tool lists what it found. Select the rows to act on (Shift or Ctrl with a click or the arrow keys "
         L"adds rows) and press the tool's Remove button or Del; each tool's own help names its other keys, and F1 "
         L"opens it. The registry and uninstall tools first write what they remove to an undo file in the Registry "
         L"Backup folder; opening that file puts it back. The cleaning tools write plain-text logs; the Logs button "
         L"shows the logs and the running totals.\r\n\r\n"
         L"Logs, registry backups, reports and parked startup entries are kept in Kestrune's data folder: beside "
         L"the program for a portable copy, in your own local application data (Ostrel\\Kestrune) for an "
         L"installed one. Help > About names it."},
        {L"Cleaning_your_system_of_junk_and_obsolete_files", L"Cleaning junk and obsolete files",
         L"The junk cleaner searches the chosen drives for the checked file types (for example *.tmp, *.bak, "
         L"~*.*), the checked folders, the temporary folder and, when asked, zero-length files. Excluded folders "
         L"are never searched. Select the files to remove in the result list (Ctrl+A selects them all) and press "
         L"Remove or Del; the Removal tab chooses whether they go to the recycle bin, are deleted or are moved to "
         L"a folder. Files in use are skipped and reported."},
        {L"Ensuring_your_personal_or_company_privacy", L"Erasing Internet and usage traces",
         L"The eraser removes the traces the options name: the browser cache, cookies and history, the typed "
         L"addresses, the recent-documents list and other most-recently-used lists. Files that Windows keeps "
         L"locked are removed at the next start. The recovered disk space is reported at the end."},
        {L"Fixing_and_removing_invalid_Windows_shortcuts", L"Fixing invalid shortcuts",
         L"The shortcut tool finds shortcuts (.lnk files) whose target no longer exists and helps you point "
         L"them at the moved program or remove them.\r\n"
         L"\r\n"
         L"Where to look: check the drives to scan, or check \"Only scan Start Menu\" to look only in your own "
         L"and the all-users Start Menu. \"Exclude shortcuts with targets referring to CDROM or network "
         L"drives\" leaves alone shortcuts to drives that may just be absent. Press Scan (Alt+S; the same "
         L"button reads Stop while a scan runs). Shortcuts in the Removal page's move-to folder and in the "
         L"startup manager's parking folders are never listed: they are kept there on purpose.\r\n"
         L"\r\n"
         L"The list: Name, Target (the missing program), Location (the shortcut file) and Link Description. "
         L"Select rows with the mouse or the arrow keys (Shift and Ctrl add rows).\r\n"
         L"\r\n"
         L"Find Targets searches the checked drives for files with the name of each missing target "
         L"(the file name only, letter case ignored). A drive on which a match turns up is searched to its end "
         L"and the later drives are not searched for that shortcut. Each match is then judged against what the "
         L"shortcut still knows: the old folder names, its working folder, icon file, name and description, "
         L"and the version information of the program found. A file that belongs to another program is "
         L"dropped; common names such as setup or uninstall programs and read-me files count only when their "
         L"folder agrees. The column \"Possible New Target Location\" shows the result: a path alone is a sure "
         L"match; \"Uncertain, browse to choose\" or \"One of n, browse to choose\" waits for your choice.\r\n"
         L"\r\n"
         L"Fixing: Fix Shortcuts > Fix Selected Shortcuts, or Ctrl+F, repairs the selected rows that "
         L"have a sure match; Fix All Shortcuts does so for every row. Only the target changes; arguments, "
         L"description, hot key and the rest stay, and a working folder or icon that lay in the old folder "
         L"moves along. Rows that wait for a choice stay in the list. Enter or a double click opens \"Browse "
         L"for missing shortcut target\" on the selected row, starting at the best match, so that you pick the "
         L"program yourself.\r\n"
         L"\r\n"
         L"Removing: Del (or Remove) removes the selected shortcuts; Ctrl+Shift+Del removes every "
         L"listed shortcut. The Removal page chooses whether they go to the recycle bin, are deleted, or are "
         L"moved to a folder, and whether you are asked first. With \"Only scan Start Menu\" checked, \"Remove "
         L"empty Start Menu groups after cleaning\" also removes a Start Menu group left empty; the Start "
         L"Menu, Programs, StartUp and Administrative Tools folders themselves are never removed. Every "
         L"removal goes through Kestrune's safety checks: protected folders are refused and a shortcut that "
         L"cannot be removed stays listed with the reason.\r\n"
         L"\r\n"
         L"Logs: when logging is on (Logs > Settings), every scan, fix and removal is written to "
         L"Manual_ShortCuts_Log.txt in Kestrune's data folder; the Logs window shows it and the totals."},
        {L"Removing_invalid_uninstaller_information", L"Removing invalid uninstall entries",
         L"This tool lists the entries of the Windows uninstall list whose uninstall program is missing. Removing "
         L"an entry deletes its registry key only; what is removed is first written to an undo file, one per "
         L"window session, named Undo_<date>_<time>.reg in the Registry Backup folder of Kestrune's data folder; "
         L"opening that file puts the entry back."},
        {L"Finding_and_removing_duplicate_files", L"Finding duplicate files",
         L"The duplicate finder lists files that are copies of each other, in groups, so that you can remove "
         L"the copies you do not need.\r\n"
         L"\r\n"
         L"Before a search, the pages say where to look and what counts as a duplicate:\r\n"
         L"- Drive(s) to Scan: the checked drives.\r\n"
         L"- Files: all files, or only the names and types of the list (wildcards * and ?).\r\n"
         L"- Folders: all folders, or only the listed ones.\r\n"
         L"- Exclusions: folders and files that are never looked at. The Windows folder and the program "
         L"folders are passed over unless \"Include the Windows and program folders\" is checked: Windows and "
         L"installed programs need their own copies.\r\n"
         L"- Find Options: \"Same size\", \"Same name\" and \"Same date & time\", in any combination. With "
         L"\"Same size\" the files are also compared byte by byte, so a group holds equal contents; name and "
         L"date alone compare no contents. The advanced options skip zero-length files, the SYSBCKUP folder "
         L"and Windows' virtual folders, or take a floppy disk's files as the master list.\r\n"
         L"- Removal: recycle bin, permanent deletion, or a move to a folder.\r\n"
         L"In the lists of these pages, Ctrl+A adds an item and Del removes the selected one; Alt+Enter edits "
         L"it in the Files and Exclusions lists (right-click for the menu).\r\n"
         L"\r\n"
         L"Press Scan (Alt+S; it reads Stop while searching). Each group starts with a \"---- Duplicate File "
         L"Group ----\" row; files of Windows or of a program are marked.\r\n"
         L"\r\n"
         L"The result list: select files with the mouse or the arrow keys (Shift and Ctrl add rows, Ctrl+A "
         L"selects every row).\r\n"
         L"- Del or Remove: removes the selected files as the Removal page says.\r\n"
         L"- Enter or QuickView: shows the file in its viewer. Programs, scripts and shortcuts are never run: "
         L"their properties are shown instead. A file that no program shows is said in a message.\r\n"
         L"- Alt+Enter or Properties: the file's properties.\r\n"
         L"- Ctrl+E or Exclude Folder: adds the file's folder to the excluded folders.\r\n"
         L"\r\n"
         L"What is kept safe: the last copy of every group is never removed, even when you select every file "
         L"of a group; a file whose equal copy is no longer there is kept as well, and the kept files are "
         L"named in a message. System and program files are removed only when you say so for them in "
         L"particular. Every removal goes through Kestrune's safety checks: protected folders are refused, and "
         L"a file that could not be removed is named with the reason.\r\n"
         L"\r\n"
         L"Files: the groups of the last search are kept in Duplicate_Files.txt and New_Duplicate_Files.txt, "
         L"and the known duplicates to skip in Files_To_Skip.txt, in Kestrune's data folder; at the next "
         L"opening you are asked whether to reload them. When logging is on (Logs > Settings) removals are "
         L"written to Manual_Dupes_Log.txt there."},
        {L"Cleaning_your_system_registry", L"Cleaning the registry",
         L"The registry cleaner lists registry values that name files or folders that no longer exist, and "
         L"shared-DLL entries whose file is gone. Select the rows to remove and press Remove or Del (Ctrl+Del "
         L"removes them all). Every value is first written to an undo file, one per window session, named "
         L"Undo_<date>_<time>.reg in the Registry Backup folder of Kestrune's data folder; opening that file puts the "
         L"removed values back. On Windows NT and its successors the Backup / Restore tab of older Windows "
         L"versions is not shown."},
        {L"Managing_startup_applications", L"Managing startup programs",
         L"The startup manager lists every program that Windows starts by itself: the Run and RunOnce lists of "
         L"the registry (yours and the machine's, RunOnceEx, RunServices and RunServicesOnce, and on 64-bit "
         L"Windows the 32-bit lists too), the Run= and Load= lines of Win.ini, and your own and the all-users "
         L"StartUp folder. Each row shows whether the entry is Enabled or Disabled, the program's name, its "
         L"command line, where it is started from and the program file.\r\n"
         L"\r\n"
         L"Keys and buttons (right-click the list for the same commands):\r\n"
         L"- Ctrl+D or Disable: stops the selected entries from starting, without losing them.\r\n"
         L"- Ctrl+E or Enable: lets disabled entries start again.\r\n"
         L"- Ctrl+A or Add: a new entry, in the place you choose, enabled or disabled.\r\n"
         L"- Enter, a double click or Edit: changes the selected entry (name, command line, place).\r\n"
         L"- Del or Delete: removes the selected entries for good, after asking; this cannot be undone.\r\n"
         L"- F5 or Refresh: reads the list again.\r\n"
         L"Select several rows with Shift or Ctrl and a click or the arrow keys.\r\n"
         L"\r\n"
         L"What is kept safe: a disabled entry is parked, never lost. A registry entry moves to the "
         L"\"Disabled\" subkey of its list, a Win.ini entry to the section [SS_Disabled], and a StartUp "
         L"shortcut to the folder StartUp\\Disabled in Kestrune's data folder (StartUp\\Disabled (All Users) "
         L"for the all-users folder). Enable puts it back where it was. A shortcut whose name is already parked is "
         L"left where it is, and the message says so. The shortcut tool never lists parked shortcuts as "
         L"broken.\r\n"
         L"\r\n"
         L"Changes to the machine's lists need administrator rights. The startup manager writes no log."},
        {L"Tracking_system_changes_with_Setwardener", L"Tracking installations",
         L"The install monitor (Setwarden) records what an installation changes: files added, changed and "
         L"removed on the chosen drives, the entries of the watched INI files, and the registry. It takes a "
         L"snapshot before, another after, and writes the differences to a plain-text report.\r\n"
         L"\r\n"
         L"The pages, in order (Next -> and <- Back move between them):\r\n"
         L"1. Action: a description for the report, then either \"automatically launch an installation file\" "
         L"(name the installer, or browse with the ... button) or \"take a manual snapshot\".\r\n"
         L"2. Comparison Options: the drives to watch, and how files are compared: by file times (faster) or "
         L"by the entire disk contents (more reliable).\r\n"
         L"3. Files: the INI files to watch (Add File, Remove).\r\n"
         L"4. Ready: a summary and the report file location.\r\n"
         L"5. Snapshot: Start... records the first snapshot; Abort stops it; Done: Report takes the second "
         L"snapshot and writes the report.\r\n"
         L"6. Report: the report, with View in Text Editor and Restart from Beginning.\r\n"
         L"\r\n"
         L"The two-phase session. With an installer, Setwarden starts it after the first snapshot; when it has "
         L"finished, press Done: Report. With a manual snapshot (two phase operation), the first snapshot is "
         L"stored: you may close Setwarden, install by hand and open the install monitor again later, even "
         L"after restarting Windows; it comes back to the Snapshot page, and Done: Report finishes the "
         L"session. When Windows restarts during a session, Setwarden writes a RunOnce entry that starts "
         L"Kestrune with /RECOVERINSTALL, which opens the install monitor on the stored session at the next "
         L"logon.\r\n"
         L"\r\n"
         L"Reports and files: the snapshots and, unless you choose another location, the reports are kept in "
         L"the folder \"Setwarden Reports\" of Kestrune's data folder; a report is named after its "
         L"description, and a name that is taken gets \" - 0001\" and so on. View in Text Editor opens the "
         L"report in the program associated with text files, or in Notepad when there is none; if neither can "
         L"open it, a message says why."},
        {L"Unattended_scheduling_with_the_Scheduled_Maintenance_Tool", L"Scheduled maintenance",
         L"The junk cleaner, the eraser and the registry cleaner can run unattended: at Windows start, at shut "
         L"down, once, daily, weekly, monthly or at an interval. Define Actions opens the tool to choose what the "
         L"scheduled run does; Run Now starts it at once. The runs write their own logs."},
        {L"Scheduled_Maintenance_Enabling_scheduled_maintenance_for_a_specific_action", L"Enabling a schedule",
         L"Check Enabled on the task's page, choose when it runs in its properties, and choose whether a progress "
         L"window is shown and whether the run is logged."},
        {L"Tracking_statistics_with_Tool_Action_Logs", L"Logs and statistics",
         L"Each page shows the log of one tool, for the windows opened by you and for the scheduled runs. A log "
         L"can be viewed in the editor or cleared. The Statistics page shows the running totals; the Settings page "
         L"switches logging on and off per tool."},
    };
    return topics;
}

const HelpTopicText& FindHelpTopic(const std::wstring& name) {
    for (const auto& t : HelpTopics())
        if (SameText(t.name, name)) return t;
    return HelpTopics().front();
}

// --- topic viewer -----------------------------------------------------------------------------

static std::unique_ptr<TfrmHelpTopic>& Viewer() {
    static std::unique_ptr<TfrmHelpTopic> v;
    return v;
}

TfrmHelpTopic::TfrmHelpTopic() : ui::Form(L"Kestrune Help", 640, 504, ui::FormStyle::Dialog) {
    lblTitle.SetBold(true);
    cmdClose.OnClick = [this] { Close(); };
    CancelButton = &cmdClose;
    DefaultButton = &cmdClose;
}

void TfrmHelpTopic::ShowTopic(const std::wstring& name) {
    const HelpTopicText& t = FindHelpTopic(name);
    topic_ = t.name;
    lblTitle.SetText(t.title);
    mmoText.SetText(t.text);
    SetCaption(std::wstring(L"Kestrune Help - ") + t.title);
}

TfrmHelpTopic* OpenHelpViewer() {
    auto& v = Viewer();
    if (v && v->IsClosed()) v.reset();
    return v.get();
}

void CloseHelpViewer() { Viewer().reset(); }

void ShowHelpTopic(const std::wstring& name) {
    auto& v = Viewer();
    if (v && v->IsClosed()) v.reset();
    if (!v) {
        v = std::make_unique<TfrmHelpTopic>();
        v->Center();
    }
    v->ShowTopic(name);
    v->Show();
}

// --- the navigator's help window ----------------------------------------------------------------

static void DrawPictureButton(HDC dc, const RECT& rc, const std::wstring& caption, bool pressed, bool focused = false) {
    TRIVERTEX v[2] = {{rc.left, rc.top, 0x3000, 0x5000, 0xA000, 0}, {rc.right, rc.bottom, 0x1000, 0x2000, 0x6000, 0}};
    if (pressed) std::swap(v[0].Red, v[1].Red), std::swap(v[0].Green, v[1].Green), std::swap(v[0].Blue, v[1].Blue);
    GRADIENT_RECT g{0, 1};
    ::GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
    RECT r = rc;
    ::DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    HFONT f = ::CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, L"Arial");
    HGDIOBJ old = ::SelectObject(dc, f);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    if (pressed) ::OffsetRect(&r, 1, 1);
    ::DrawTextW(dc, caption.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::DeleteObject(f);
    if (focused) {   // the keyboard's button: a gold frame inside the edge
        RECT fr = rc;
        ::InflateRect(&fr, -ui::Scale(3), -ui::Scale(3));
        HBRUSH gold = ::CreateSolidBrush(RGB(250, 196, 60));
        for (int i = 0; i < std::max(1, ui::Scale(2)); ++i) {
            ::FrameRect(dc, &fr, gold);
            ::InflateRect(&fr, -1, -1);
        }
        ::DeleteObject(gold);
    }
}

TfrmHelp::TwoPictureButton::TwoPictureButton(TfrmHelp& form, int top, const std::wstring& caption,
                                             const std::wstring& hint)
    : down(form, 27, top, 137, 32), up(form, 27, top, 137, 32) {
    down.OnPaint = [caption](HDC dc, const RECT& rc) { DrawPictureButton(dc, rc, caption, true); };
    up.OnPaint = [this, caption](HDC dc, const RECT& rc) { DrawPictureButton(dc, rc, caption, false, focused); };
    ::SetWindowPos(up.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The pressed look below leaves the normal look above it alone: without the clipping it
    // painted over it whenever both were drawn, and the focus frame never showed.
    HWND below = down.Handle();
    ::SetWindowLongPtrW(below, GWL_STYLE, ::GetWindowLongPtrW(below, GWL_STYLE) | WS_CLIPSIBLINGS);
    up.SetHandCursor(true);
    if (!hint.empty()) up.SetHint(hint);
    up.OnMouseDown = [this] { up.SetVisible(false); };
    up.OnMouseUp = [this] { up.SetVisible(true); };
    down.OnMouseUp = [this] { up.SetVisible(true); };
}

TfrmHelp::TfrmHelp() : ui::Form(L"Kestrune Help", 189, 209, ui::FormStyle::Popup) {
    SetStayOnTop(true);
    HelpTopic = L"Welcome_to_Ostrel_Kestrune";
    SetDragAnywhere(true);
    SetRegion(::CreateRoundRectRgn(0, 0, ui::Scale(189) + 1, ui::Scale(209) + 1, ui::Scale(36), ui::Scale(36)));
    OnPaint = [](HDC dc, const RECT& rc) {
        TRIVERTEX v[2] = {{rc.left, rc.top, 0xE000, 0xE800, 0xFF00, 0}, {rc.right, rc.bottom, 0x8000, 0x9800, 0xD000, 0}};
        GRADIENT_RECT g{0, 1};
        ::GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
    };
    imgAbout.up.OnClick = [this] { imgAboutClick(); };
    imgManual.up.OnClick = [this] { imgManualClick(); };
    imgSupport.up.OnClick = [this] { imgSupportClick(); };
    imgExit.up.OnClick = [this] { Close(); };
    CancelButton = nullptr;
    KeyPreview = true;
    OnKeyDown = [this](WORD vk) { return KeyDown(vk); };
    SetFocusedButton(0);
    OnShow = [this] { Center(); };
}

void TfrmHelp::SetFocusedButton(int index) {
    focus_ = (index % 4 + 4) % 4;
    for (int i = 0; i < 4; ++i) {
        if (buttons_[i]->focused == (i == focus_)) continue;
        buttons_[i]->focused = i == focus_;
        buttons_[i]->up.Invalidate();
    }
}

bool TfrmHelp::KeyDown(WORD vk) {
    bool shift = ::GetKeyState(VK_SHIFT) < 0;
    switch (vk) {
    case VK_ESCAPE:
        Close();
        return true;
    case VK_TAB:
        SetFocusedButton(focus_ + (shift ? 3 : 1));
        return true;
    case VK_DOWN:
    case VK_RIGHT:
        SetFocusedButton(focus_ + 1);
        return true;
    case VK_UP:
    case VK_LEFT:
        SetFocusedButton(focus_ + 3);
        return true;
    case VK_HOME:
        SetFocusedButton(0);
        return true;
    case VK_END:
        SetFocusedButton(3);
        return true;
    case VK_RETURN:
    case VK_SPACE:
        buttons_[focus_]->up.Click();
        return true;
    default:
        return false;
    }
}

std::wstring TfrmHelp::AboutText() {
    // The logs, backups and reports of an installed copy are not beside the program: say where.
    return std::wstring(L"Kestrune\r\nVersion ") + KES_VERSION_TEXT + L"\r\nCopyright (C) 2026 Ostrel" +
           L"\r\n\r\nSystem maintenance for Windows.\r\n\r\nLogs, registry backups and reports:\r\n" +
           ExcludeTrailingBackslash(DataFolder()) + L"\r\n\r\nVisit the Kestrune web site now?";
}

void TfrmHelp::imgAboutClick() {
    if (ui::MessageBox(AboutText(), L"About Kestrune", ui::MsgIcon::Information, ui::MsgButtons::YesNo) ==
        ui::MsgResult::Yes)
        OpenFileOrSay(kMakerWebAddress, L"OPEN");
}

void TfrmHelp::imgManualClick() { ui::ShowHelp(L"Welcome_to_Ostrel_Kestrune"); }

void TfrmHelp::imgSupportClick() {
    if (!OpenFileOrSay(kMakerSupportAddress, L"OPEN")) return;
    ShowHintOnce(L"Support",
                 L"Kestrune is trying to reach the Kestrune support forum in your web browser.  If no page appears, "
                 L"make sure you are connected to the Internet and browse to " +
                     std::wstring(kMakerSupportAddress) + L" by hand.");
}
