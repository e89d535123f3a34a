/** @file
 * Entry point of the foundation tests. The log folder is fixed at the first use of the log
 * classes, so the whole process gets one persistent data folder, set before any test runs.
 */
#include "engine/resources/resources.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace
{
class DataFolderEnvironment : public testing::Environment
{
public:
    void SetUp() override { engine::AppPaths::SetPersistentDataPath(_dir.Path()); }

private:
    testing_support::TempDir _dir;
};
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new DataFolderEnvironment);
    return RUN_ALL_TESTS();
}
