#include <gtest/gtest.h>
#include "core/pump.h"

// The first ask is due, then nothing until the interval has passed; a forced ask is due at once
// and starts the interval again; a restart makes the next ask due.
TEST(PumpThrottle, DueFirstThenOncePerIntervalUnlessForced) {
    PumpThrottle t(60000);
    EXPECT_TRUE(t.Due());
    EXPECT_FALSE(t.Due());
    EXPECT_TRUE(t.Due(true));
    EXPECT_FALSE(t.Due());
    t.Restart();
    EXPECT_TRUE(t.Due());
    EXPECT_FALSE(t.Due());
    t.SetInterval(0);
    EXPECT_TRUE(t.Due());
    EXPECT_TRUE(t.Due());
}
