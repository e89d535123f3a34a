/** @file
 * Files of the data folder opened as regular files of the folder's own: a FIFO is refused
 * without blocking, a link (to a file, to /dev/zero, dangling) is refused without touching
 * its target, a folder is named as one; a regular file opens, and is truncated only then.
 * Also the reserve of a nearly full disk: what the free space reads.
 */
#include "engine/core/file_io.h"
#include "tests/support/test_support.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DataFile, OnlyRegularFilesOpenAndLinksAreNeverFollowed)
{
    testing_support::TempDir dir;
    const fs::path target = dir / "target.txt";
    std::ofstream(target) << "the user's own";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink(target, dir / "link");
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink(dir / "missing", dir / "dangling");
    fs::create_directory(dir / "folder");
    struct Case
    {
        const char* name;
        int flags;
        const char* reason;
    };
    for (const Case& c :
         {Case{"fifo", O_RDONLY, "is not a regular file"},
          Case{"fifo", O_WRONLY | O_APPEND, "is not a regular file"},
          Case{"fifo", O_RDWR | O_CREAT, "is not a regular file"},
          Case{"link", O_WRONLY | O_TRUNC, "is a symbolic link"},
          Case{"link", O_RDWR | O_CREAT, "is a symbolic link"}, Case{"zero", O_RDONLY, "is a symbolic link"},
          Case{"dangling", O_WRONLY | O_CREAT, "is a symbolic link"}, Case{"folder", O_RDONLY, "is a folder"},
          // The queue and the install id tell a first run by this reason.
          Case{"missing", O_RDONLY, std::strerror(ENOENT)}})
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flags));
        std::string error;
        EXPECT_EQ(engine::OpenDataFile(dir / c.name, c.flags, error), -1);
        EXPECT_EQ(error, c.reason);
    }
    EXPECT_EQ(ReadText(target), "the user's own");
    EXPECT_FALSE(fs::exists(dir / "missing")) << "nothing was created through the dangling link";

    std::string error;
    const int fd = engine::OpenDataFile(target, O_WRONLY | O_TRUNC, error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_EQ(::write(fd, "ours", 4), 4) << "blocking again, and writable";
    ::close(fd);
    EXPECT_EQ(ReadText(target), "ours");
    std::FILE* stream = engine::OpenDataStream(dir / "new.txt", "ab", error);
    ASSERT_NE(stream, nullptr) << error;
    std::fclose(stream);
    EXPECT_TRUE(fs::is_regular_file(dir / "new.txt"));
    EXPECT_FALSE(engine::ReadDataFileWithLimit(dir / "zero", 1024, error));
    EXPECT_EQ(error, "is a symbolic link");

    // A temporary name taken by a link or FIFO is cleared; a folder or a file stays.
    engine::RemoveIfSpecial(dir / "link");
    engine::RemoveIfSpecial(dir / "fifo");
    engine::RemoveIfSpecial(dir / "folder");
    engine::RemoveIfSpecial(target);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "fifo")));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(ReadText(target), "ours");

    // Free space of a folder, and of a file not made yet (judged by its folder).
    EXPECT_TRUE(engine::FreeBytes(dir / "not-yet" / "file"));
    EXPECT_FALSE(engine::FreeBytes(""));
}
} // namespace
