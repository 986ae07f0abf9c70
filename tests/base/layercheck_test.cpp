// The layer's checks: in a build that checks (every build type but Release), a condition
// that does not hold ends the process with one line naming where and what.
#include "layercheck.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

int evaluated = 0;
bool Counted(bool value) {
    ++evaluated;
    return value;
}

TEST(LayerCheck, AFailedCheckNamesItsPlaceAndConditionAndAborts) {
#ifdef QUILLANE_CHECKS
    const int held = 1;
    EXPECT_EXIT(LAYER_CHECK(held == 2), ::testing::KilledBySignal(SIGABRT),
                "check failed: layercheck_test\\.cpp:[0-9]+: held == 2\n");
    evaluated = 0;
    LAYER_CHECK(Counted(true));
    EXPECT_EQ(1, evaluated);
#else
    evaluated = 0;
    LAYER_CHECK(Counted(false));  // a Release build neither evaluates nor stops
    EXPECT_EQ(0, evaluated);
#endif
}

}  // namespace
