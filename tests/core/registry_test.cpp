#include <gtest/gtest.h>
#include "core/errors.h"
#include "core/logs.h"
#include "core/registry.h"
#include "tests/support/testenv.h"

using namespace kestest;

TEST(Registry, AbsentValuesReadAsDefaultsAndCreateTheKey) {
    ScratchRegistry reg;
    EXPECT_EQ(ReadRegInteger(kLogsKey, L"JunkBytes"), 0);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, KES_PRODUCT_KEY L"\\Logs"));
    EXPECT_TRUE(ReadRegBool(kLogsKey, L"DoJunk"));
}

TEST(Registry, RoundTripsAndDeletes) {
    ScratchRegistry reg;
    const std::wstring key = kLogsKey;
    WriteRegInteger(key, L"JunkFiles", -5);
    EXPECT_EQ(ReadRegInteger(key, L"JunkFiles"), -5);
    WriteRegBool(key, L"DoJunk", false);
    EXPECT_FALSE(ReadRegBool(L"software\\ostrel\\kestrune\\logs", L"DoJunk"));
    DeleteRegValue(key, L"DoJunk");
    EXPECT_TRUE(ReadRegBool(key, L"DoJunk"));
}

TEST(Registry, WrongTypeFailsWithAClearError) {
    ScratchRegistry reg;
    WriteRegString(KES_PRODUCT_KEY L"\\Logs", L"JunkBytes", L"lots");
    try {
        ReadRegInteger(KES_PRODUCT_KEY L"\\Logs", L"JunkBytes");
        FAIL() << "no error";
    } catch (const KesError& e) {
        EXPECT_EQ(e.message(), L"Invalid data type for 'JunkBytes'");
    }
}
