#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <algorithm>
#include "core/errors.h"
#include "core/registry.h"
#include "tests/support/testenv.h"
#include "tools/installmon/engine/in32Regu.h"

using namespace kestest;

namespace {

using List = std::vector<std::wstring>;

// A scratch key standing for HKEY_USERS, snapshots of it and their comparison.
struct RegCase {
    ScratchRegistry reg;
    ScratchFolder work;
    RegKey root = OpenKey(HKEY_CURRENT_USER, L"Hive", true);
    RegistryChanges changes;
    std::vector<RegistryRoot> Roots() const { return {{root.get(), L"HKEY_USERS"}}; }
    RegKey Key(const std::wstring& path) { return OpenKey(HKEY_CURRENT_USER, L"Hive\\" + path, true); }
    void Snapshot(const wchar_t* ext) { ASSERT_TRUE(WriteRegistrySnapshot(work / L"REG$$$$$", ext, DefaultKeysToIgnore(), {}, Roots())); }
    void Compare() {
        ASSERT_TRUE(CompareRegistrySnapshots(work / L"REG$$$$$.##1", work / L"REG$$$$$.##2", changes, {}));
    }
    std::vector<std::string> Lines(const wchar_t* ext) {
        std::vector<std::string> lines;
        LineReader in(work / (std::wstring(L"REG$$$$$") + ext));
        std::string l;
        while (in.Next(l)) lines.push_back(l);
        return lines;
    }
};

// The SID of the account this test runs as, looked up by its name.
std::wstring AccountSid() {
    wchar_t name[256], domain[256];
    DWORD n = 256, dn = 256, size = SECURITY_MAX_SID_SIZE;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    SID_NAME_USE use;
    if (!::GetUserNameW(name, &n) || !::LookupAccountNameW(nullptr, name, sid, &size, domain, &dn, &use)) return L"";
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return L"";
    std::wstring s = text;
    ::LocalFree(text);
    return s;
}

List Sorted(List l) {
    std::sort(l.begin(), l.end());
    return l;
}

}  // namespace

TEST(RegistrySnapshot, WritesValuesBeforeSubkeysWithTheirDataLines) {
    RegCase r;
    RegKey app = r.Key(L"Software\\App");
    SetString(app.get(), L"", L"default");
    SetDword(app.get(), L"Count", 0xFFFFFFFFu);
    SetString(app.get(), L"b", L"two\r\nlines");
    r.Key(L"Software\\App\\Sub");
    r.Snapshot(L".##1");
    std::vector<std::string> expected = {
        "00HKEY_USERS", "10Software", "20App", "31@", "43default", "31b", "43two  lines", "31Count", "46-1", "30Sub",
    };
    EXPECT_EQ(r.Lines(L".##1"), expected);
}

TEST(RegistrySnapshot, DataTextByTypeAndSize) {
    auto bytes = [](std::initializer_list<int> b) {
        std::vector<BYTE> v;
        for (int x : b) v.push_back(static_cast<BYTE>(x));
        return v;
    };
    auto wide = [](const std::wstring& s, bool nul = true) {
        std::vector<BYTE> v(reinterpret_cast<const BYTE*>(s.c_str()), reinterpret_cast<const BYTE*>(s.c_str()) + (s.size() + nul) * 2);
        return v;
    };
    std::vector<BYTE> big(40 * 1024, 7), folded(20, 0);
    folded[0] = 1;
    folded[16] = 2;   // folded onto byte 0
    struct Case { DWORD type; std::vector<BYTE> data; wchar_t typeChar; std::wstring text; } cases[] = {
        {REG_DWORD, bytes({0xFF, 0xFF, 0xFF, 0xFF}), L'6', L"-1"},
        {REG_DWORD, bytes({1, 0, 0, 0}), L'6', L"1"},
        {REG_DWORD, bytes({1, 2}), L'6', L"01,02"},                    // short data is never read past its end
        {REG_DWORD, {}, L'6', L""},
        {REG_DWORD_BIG_ENDIAN, bytes({0, 0, 1, 0}), L'7', L"256"},
        {REG_SZ, wide(L"plain"), L'3', L"plain"},
        {REG_SZ, wide(L"no terminator", false), L'3', L"no terminator"},
        {REG_EXPAND_SZ, wide(L"%a%\r\n%b%"), L'4', L"%a%  %b%"},
        {REG_SZ, {}, L'3', L""},
        {REG_SZ, wide(std::wstring(300, L'x')), L'C', L""},            // folded digest (text checked below)
        {REG_BINARY, bytes({0x01, 0xA0, 0xFF}), L'5', L"01,A0,FF"},
        {REG_BINARY, folded, L'E', L"03,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00"},
        {REG_BINARY, big, L'5', L"Binary data over 32K - changes not tracked"},
        {REG_MULTI_SZ, bytes({0x41, 0, 0, 0}), L'9', L"41,00,00,00"},
        {REG_NONE, {}, L'2', L""},
    };
    for (const Case& c : cases) {
        RegistryDataText t = FormatRegistryData(c.type, c.data.data(), c.data.size());
        EXPECT_EQ(t.typeChar, c.typeChar) << c.type << " " << c.data.size();
        if (c.typeChar != L'C') EXPECT_EQ(t.text, c.text) << c.type << " " << c.data.size();
        else EXPECT_EQ(t.text.size(), 16u * 3 - 1);
    }
}

TEST(RegistrySnapshot, NewValueSortingAfterASubkeyIsOnlyAnAddedValue) {
    // Values are written before subkeys: a new "Version" beside the subkey "App" must not make
    // the App subtree look deleted and added again.
    RegCase r;
    RegKey vendor = r.Key(L"Software\\Vendor");
    SetString(vendor.get(), L"Alpha", L"a");
    RegKey app = r.Key(L"Software\\Vendor\\App");
    SetString(app.get(), L"Path", L"C:\\App");
    r.Key(L"Software\\Vendor\\App\\Plugins");
    r.Snapshot(L".##1");
    SetString(vendor.get(), L"Version", L"1.0");
    r.Snapshot(L".##2");
    r.Compare();
    EXPECT_EQ(r.changes.valuesAdded, (List{L"HKEY_USERS\\Software\\Vendor\\Version=\"1.0\""}));
    EXPECT_TRUE(r.changes.keysAdded.empty());
    EXPECT_TRUE(r.changes.keysDeleted.empty());
    EXPECT_TRUE(r.changes.valuesDeleted.empty());
    EXPECT_TRUE(r.changes.valuesChanged.empty());
}

TEST(RegistrySnapshot, ComparisonReportsEachKindOfChange) {
    RegCase r;
    RegKey k = r.Key(L"Software\\App");
    SetString(k.get(), L"Long", std::wstring(300, L'a'));
    BYTE bin[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    SetBinary(k.get(), L"Bin", bin, 10);
    SetDword(k.get(), L"Count", 1);
    SetString(k.get(), L"Old", L"x");
    std::vector<BYTE> huge(40 * 1024, 1);
    SetBinary(k.get(), L"Huge", huge.data(), huge.size());
    r.Key(L"Software\\Gone");
    r.Snapshot(L".##1");
    SetString(k.get(), L"Long", std::wstring(299, L'a') + L"b");
    bin[9] = 11;
    SetBinary(k.get(), L"Bin", bin, 10);
    SetDword(k.get(), L"Count", 2);
    ::RegDeleteValueW(k.get(), L"Old");
    huge[5] = 2;
    SetBinary(k.get(), L"Huge", huge.data(), huge.size());
    DeleteKeyTree(HKEY_CURRENT_USER, L"Hive\\Software\\Gone");
    RegKey fresh = r.Key(L"Software\\New");
    SetString(fresh.get(), L"Name", L"n");
    r.Snapshot(L".##2");
    r.Compare();
    EXPECT_EQ(r.changes.valuesChanged,
              (List{L"HKEY_USERS\\Software\\App", L"Value \"Bin\": from \"01,02,03,04,05,06,07,08,09,0A\" to \"01,02,03,04,05,06,07,08,09,0B\"",
                    L"HKEY_USERS\\Software\\App", L"Value \"Count\": from \"1\" to \"2\"",
                    L"HKEY_USERS\\Software\\App", L"Value \"Long\": string data changed"}));
    EXPECT_EQ(r.changes.valuesDeleted, (List{L"HKEY_USERS\\Software\\App\\Old=\"x\""}));
    EXPECT_EQ(r.changes.keysDeleted, (List{L"HKEY_USERS\\Software\\Gone"}));
    EXPECT_EQ(r.changes.keysAdded, (List{L"HKEY_USERS\\Software\\New"}));
    EXPECT_EQ(r.changes.valuesAdded, (List{L"HKEY_USERS\\Software\\New\\Name=\"n\""}));
}

// Names may hold line breaks (each becomes a blank, so the snapshot stays one entry a line and
// its comparison never fails), and data is compared exactly: a path that only changed its
// letter case is a change.
TEST(RegistrySnapshot, OddNamesAndDataInOtherLetterCase) {
    RegCase r;
    RegKey k = r.Key(L"Software\\App");
    SetString(k.get(), L"two\r\nline", L"x");
    SetString(k.get(), L"Path", L"c:\\app");
    RegKey odd = r.Key(L"Software\\Odd\nKey");
    SetString(odd.get(), L"Kept", L"same");
    r.Snapshot(L".##1");
    SetString(k.get(), L"two\r\nline", L"y");
    SetString(k.get(), L"Path", L"C:\\APP");
    r.Snapshot(L".##2");
    std::vector<std::string> lines = r.Lines(L".##2");
    for (const char* entry : {"31two  line", "20Odd Key"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), entry), lines.end()) << entry;
    r.Compare();
    EXPECT_EQ(r.changes.valuesChanged,
              (List{L"HKEY_USERS\\Software\\App", L"Value \"Path\": from \"c:\\app\" to \"C:\\APP\"",
                    L"HKEY_USERS\\Software\\App", L"Value \"two  line\": from \"x\" to \"y\""}));
    EXPECT_TRUE(r.changes.keysAdded.empty());
    EXPECT_TRUE(r.changes.keysDeleted.empty());
    EXPECT_TRUE(r.changes.valuesAdded.empty());
    EXPECT_TRUE(r.changes.valuesDeleted.empty());
}

TEST(RegistrySnapshot, LeavesTheProductKeysOut) {
    RegCase r;
    RegKey own = r.Key(L"S-1-5-21-7\\" KES_PRODUCT_KEY L"\\Setwarden\\Survival");
    SetString(own.get(), L"SurvivedRestart", L"YES");
    RegKey def = r.Key(L".DEFAULT\\" KES_PRODUCT_KEY);
    SetString(def.get(), L"x", L"1");
    RegKey other = r.Key(L"S-1-5-21-7\\Software\\Ostrel\\Other");
    r.Snapshot(L".##1");
    for (const std::string& l : r.Lines(L".##1")) EXPECT_EQ(l.find("Kestrune"), std::string::npos) << l;
    EXPECT_EQ(r.Lines(L".##1").back(), "40Other");

    struct Case { const wchar_t* path; bool ignored; } cases[] = {
        {L"HKEY_USERS\\S-1-5-21-7\\" KES_PRODUCT_KEY, true},
        {L"HKEY_USERS\\S-1-5-21-7\\SOFTWARE\\OSTREL\\KESTRUNE", true},
        {L"HKEY_USERS\\.DEFAULT\\" KES_PRODUCT_KEY, true},
        {L"HKEY_LOCAL_MACHINE\\Software\\Foo\\" KES_PRODUCT_KEY L"\\Setwarden", true},
        {L"HKEY_USERS\\S-1-5-21-7\\" KES_PRODUCT_KEY L"\\Junk", false},   // below an ignored key: never reached
        {L"HKEY_USERS\\S-1-5-21-7\\Software\\Ostrel", false},
        {L"HKEY_USERS\\S-1-5-21-7\\Classes\\" KES_PRODUCT_KEY, false},
        {L"HKEY_LOCAL_MACHINE\\" KES_PRODUCT_KEY, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsIgnoredRegistryKey(c.path, DefaultKeysToIgnore()), c.ignored) << Narrow(c.path);
}

// The current user's hive is recorded under HKEY_USERS but reported as HKEY_CURRENT_USER; other
// users' hives, and one whose SID merely begins like the current user's, keep HKEY_USERS.
TEST(RegistrySnapshot, CurrentUsersChangesReadAsHkeyCurrentUser) {
    RegCase r;
    std::wstring me = AccountSid();
    ASSERT_FALSE(me.empty());
    const std::wstring users[] = {me, me + L"_Classes", me + L"1", L".DEFAULT"};
    for (const std::wstring& u : users) SetString(r.Key(u + L"\\Software\\App").get(), L"Version", L"1.0");
    r.Snapshot(L".##1");
    for (const std::wstring& u : users) {
        SetString(r.Key(u + L"\\Software\\App").get(), L"Version", L"2.0");
        SetString(r.Key(u + L"\\Software\\App\\New").get(), L"Name", L"n");
    }
    r.Snapshot(L".##2");
    r.Compare();
    EXPECT_EQ(Sorted(r.changes.keysAdded),
              Sorted({L"HKEY_CURRENT_USER\\Software\\App\\New", L"HKEY_CURRENT_USER\\Software\\Classes\\Software\\App\\New",
                      L"HKEY_USERS\\" + me + L"1\\Software\\App\\New", L"HKEY_USERS\\.DEFAULT\\Software\\App\\New"}));
    EXPECT_EQ(Sorted(r.changes.valuesAdded),
              Sorted({L"HKEY_CURRENT_USER\\Software\\App\\New\\Name=\"n\"",
                      L"HKEY_CURRENT_USER\\Software\\Classes\\Software\\App\\New\\Name=\"n\"",
                      L"HKEY_USERS\\" + me + L"1\\Software\\App\\New\\Name=\"n\"",
                      L"HKEY_USERS\\.DEFAULT\\Software\\App\\New\\Name=\"n\""}));
    List keys;
    for (size_t i = 0; i < r.changes.valuesChanged.size(); i += 2) keys.push_back(r.changes.valuesChanged[i]);
    EXPECT_EQ(Sorted(keys), Sorted({L"HKEY_CURRENT_USER\\Software\\App", L"HKEY_CURRENT_USER\\Software\\Classes\\Software\\App",
                                    L"HKEY_USERS\\" + me + L"1\\Software\\App", L"HKEY_USERS\\.DEFAULT\\Software\\App"}));

    EXPECT_EQ(CurrentUserKeyName(), me);
    EXPECT_EQ(ReportedRegistryPath(L"HKEY_USERS\\" + me, me), L"HKEY_CURRENT_USER");
    EXPECT_EQ(ReportedRegistryPath(L"HKEY_LOCAL_MACHINE\\" + me, me), L"HKEY_LOCAL_MACHINE\\" + me);
    EXPECT_EQ(ReportedRegistryPath(L"HKEY_USERS\\" + me, L""), L"HKEY_USERS\\" + me);
}

TEST(RegistrySnapshot, UnreadableKeyDoesNotEndTheSnapshot) {
    RegCase r;
    RegKey locked = r.Key(L"A\\Locked");
    SetString(locked.get(), L"v", L"1");
    RegKey after = r.Key(L"B");
    SetString(after.get(), L"v", L"2");
    // Deny everyone reading the key.
    SECURITY_DESCRIPTOR sd;
    ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    ACL acl;
    ::InitializeAcl(&acl, sizeof acl, ACL_REVISION);
    ::SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE);
    bool denied = ::RegSetKeySecurity(locked.get(), DACL_SECURITY_INFORMATION, &sd) == ERROR_SUCCESS;
    r.Snapshot(L".##1");
    std::vector<std::string> lines = r.Lines(L".##1");
    EXPECT_EQ(lines.back(), "332");   // the key after the locked one is recorded
    (void)denied;   // Wine may not enforce it; on Windows the locked key is passed over
}

TEST(RegistrySnapshot, HiveChangeAndLastLinesNeverGoAstray) {
    ScratchFolder work;
    WriteTextFile(work / L"a", "00HKEY_USERS\r\n10Zeta\r\n21v\r\n33one\r\n00HKEY_LOCAL_MACHINE\r\n10Soft\r\n10Tail\r\n");
    WriteTextFile(work / L"b", "00HKEY_USERS\r\n10Alpha\r\n10Zeta\r\n21v\r\n33one\r\n00HKEY_LOCAL_MACHINE\r\n10Soft\r\n10Whole\r\n");
    RegistryChanges c;
    ASSERT_TRUE(CompareRegistrySnapshots(work / L"a", work / L"b", c, {}));
    EXPECT_EQ(c.keysAdded, (List{L"HKEY_USERS\\Alpha", L"HKEY_LOCAL_MACHINE\\Whole"}));
    EXPECT_EQ(c.keysDeleted, (List{L"HKEY_LOCAL_MACHINE\\Tail"}));
    EXPECT_TRUE(c.valuesChanged.empty() && c.valuesAdded.empty() && c.valuesDeleted.empty());

    WriteTextFile(work / L"bad", "00HKEY_USERS\r\n10Key\r\n21v\r\n10Other\r\n");
    EXPECT_THROW(CompareRegistrySnapshots(work / L"a", work / L"bad", c, {}), KesError);
}
