/** @file
 * The builds that run the tests keep asserts on: a broken invariant stops the program that
 * broke it, in the engine's libraries as in the tests themselves.
 */
#include "engine/core/engine.h"

#include <gtest/gtest.h>

namespace
{
TEST(EngineAssertsDeathTest, ASecondRunningEngineStopsTheProgram)
{
#ifdef KELVARO_RELEASE_BUILD
    GTEST_SKIP() << "a Release build drops asserts";
#else
    EXPECT_DEATH(
        {
            engine::Engine first;
            engine::Engine second;
        },
        "one engine at a time");
#endif
}
} // namespace
