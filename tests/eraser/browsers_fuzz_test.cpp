// The browsers' own settings files after damage: a Chromium Local State and Firefox's
// profiles.ini. Whatever they say, only profile folders that exist where they should are found,
// and an erase never removes a file outside the chosen kinds or beyond the browser's folders.
#include <gtest/gtest.h>
#include "core/text.h"
#include "tests/eraser/browser_fixture.h"
#include "tests/support/mutate.h"
#include "tests/support/testenv.h"
#include "tools/eraser/engine/browsers.h"

using namespace kestest;

namespace {

bool Inside(const std::wstring& path, const std::wstring& folder) {
    return path.size() > folder.size() && _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
           path[folder.size()] == L'\\';
}

}  // namespace

TEST(BrowserFilesFuzz, DamagedLocalStateAndProfilesIniFindOnlyRealProfiles) {
    ScratchFolder dir;
    BrowserFixture b(dir / L"Roaming", dir / L"Local", dir / L"Elsewhere");
    // Folders a damaged file might name: beside and above the browsers' folders.
    PutFile(dir / L"Roaming\\Mozilla\\keep.txt");
    PutFile(dir / L"Local\\Google\\Chrome\\keep.txt");
    const std::string localState = ReadTextFile(b.chromeData + L"\\Local State");
    const std::string ini = ReadTextFile(b.foxRoot + L"\\profiles.ini");
    const BrowserDef* chrome = &KnownBrowsers()[0];
    const BrowserDef* firefox = &KnownBrowsers().back();
    FuzzSamples({localState}, 31, 300, [&](const std::string& damaged, Mutator& m) {
        if (auto names = ChromiumProfileNames(damaged)) {
            for (const auto& n : *names) EXPECT_EQ(n.find_first_of(L"\\/:"), std::wstring::npos) << m.Last();
        }
        WriteTextFile(b.chromeData + L"\\Local State", damaged);
        for (const auto& p : FindBrowserProfiles(*chrome, b.user))
            EXPECT_TRUE(Inside(p.folder, b.chromeData)) << m.Last();
    });
    FuzzSamples({ini}, 32, 300, [&](const std::string& damaged, Mutator& m) {
        WriteTextFile(b.foxRoot + L"\\profiles.ini", damaged);
        for (const auto& p : FindBrowserProfiles(*firefox, b.user))
            EXPECT_TRUE(Inside(p.folder, b.foxRoot) || _wcsicmp(p.folder.c_str(), b.foxAbsolute.c_str()) == 0)
                << m.Last() << " " << ToUtf8(p.folder);
    });
    // The kept files survive an erase of everything over the last damaged files.
    WriteTextFile(b.chromeData + L"\\Local State", localState);
    EraseBrowserTraces({b.user}, AllBrowserItems());
    EXPECT_EQ(b.Missing(b.kept), std::vector<std::wstring>{});
    EXPECT_TRUE(Exists(dir / L"Roaming\\Mozilla\\keep.txt"));
}
