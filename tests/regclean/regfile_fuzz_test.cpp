// Registry files the program imports (its registry backup, restored with the registry editor) and
// writes for importing (the undo files), after damage: a file is handed to the editor only when it
// is whole; anything else is refused once, in words, before the editor runs.
#include <gtest/gtest.h>
#include "core/registry.h"
#include "core/regundo.h"
#include "tests/support/mutate.h"
#include "tests/support/testenv.h"

using namespace kestest;

namespace {

// An undo file of values of every kind, as the program writes it.
std::string UndoSample(const ScratchFolder& dir) {
    ScratchRegistry reg;
    RegKey k = OpenKey(HKEY_CURRENT_USER, L"Software\\KT\\Sample", true);
    SetString(k.get(), L"path", L"C:\\Program Files\\App \"quoted\"\\a.exe");
    SetString(k.get(), L"", L"default");
    SetString(k.get(), L"expand", L"%windir%\\x.dll", REG_EXPAND_SZ);
    SetDword(k.get(), L"count", 0x1234abcd);
    std::vector<BYTE> blob(200);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<BYTE>(i * 7);
    SetBinary(k.get(), L"a rather long binary value name", blob.data(), blob.size());
    const wchar_t multi[] = L"one\0two\0";
    ::RegSetValueExW(k.get(), L"multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
    SetString(k.get(), L"two\r\nlines", L"line\r\nbreak");
    RegUndoFile undo(dir.path());
    EXPECT_TRUE(undo.AppendKeyTree(HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", L"Software\\KT\\Sample"));
    return ReadTextFile(undo.Path());
}

}  // namespace

TEST(RegFileFuzz, OnlyWholeRegistryFilesAreImported) {
    ScratchFolder dir;
    const std::string undo = UndoSample(dir);
    const std::string ansi = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\KT]\r\n\"a\"=\"b\"\r\n@=dword:00000001\r\n"
                             "\"c\"=hex:01,02,03,\\\r\n  04,05\r\n\"gone\"=-\r\n\r\n";
    const std::wstring path = dir / L"Reg_Backup.reg";
    std::wstring why;
    for (const std::string& sample : {undo, ansi}) {
        WriteTextFile(path, sample);
        ASSERT_TRUE(CheckRegistryEditorFile(path, why)) << Narrow(why);
        // Cut anywhere but at the end of a line (after which no value goes on): refused.
        for (size_t cut = 1; cut < sample.size(); cut += 7) {
            bool lineEnd = sample[cut - 1] == '\n' || (cut >= 2 && sample[cut - 1] == '\0' && sample[cut - 2] == '\n');
            if (lineEnd) continue;
            WriteTextFile(path, sample.substr(0, cut));
            EXPECT_FALSE(CheckRegistryEditorFile(path, why)) << "cut at " << cut;
            EXPECT_FALSE(why.empty());
        }
    }
    int refused = 0;
    FuzzSamples({undo, ansi}, 20, 1200, [&](const std::string& damaged, Mutator& m) {
        WriteTextFile(path, damaged);
        if (CheckRegistryEditorFile(path, why)) {
            EXPECT_TRUE(IsRegistryEditorFile(path)) << m.Last();
        } else {
            EXPECT_NE(why.find(L"Reg_Backup.reg"), std::wstring::npos) << m.Last() << ": " << Narrow(why);
            ++refused;
        }
    });
    EXPECT_GT(refused, 500);
}
