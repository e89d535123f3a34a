#include "engine/core/debug_log.h"
#include "engine/store/prefs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace
{
using engine::Prefs;

TEST(Prefs, RoundTripSmoke)
{
    testing_support::TempDir dir;
    ASSERT_TRUE(Prefs::Open(dir.Path()));
    Prefs::SetInt("a", 5);
    Prefs::CommitFrame();
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(dir.Path()));
    EXPECT_EQ(Prefs::GetInt("a"), 5);
    Prefs::Close();
}
} // namespace
