/** @file
 * Entry point of the SDK tests. The framework log fixes its folder at first use, so the
 * process gets one log folder before any test runs; each test then sets its own data folder
 * for the report queue and the stored settings.
 */
#include "engine/resources/resources.h"
#include "foundation/recycler_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace
{
class LogFolderEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        engine::AppPaths::SetPersistentDataPath(_dir.Path());
        RecyclerFile::SaveDirectory();
    }

private:
    testing_support::TempDir _dir;
};
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new LogFolderEnvironment);
    return RUN_ALL_TESTS();
}
