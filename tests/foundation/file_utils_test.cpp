/*
 * Exercises path splitting, pattern matching, folder search, copying, moving and MD5 on real
 * files. Each test that touches the disk builds its files with Put in its own temporary folder and
 * looks at the outcome with Read or the standard filesystem calls, so the tests share no state.
 * Copy and move are judged by the files they leave behind, the other functions by their return
 * values.
 */
#include "foundation/file_utils.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace foundation;

namespace fs = std::filesystem;

namespace
{
void Put(const fs::path& file, const std::string& text)
{
    // An output stream does not create folders, so the parents have to exist before the file is
    // opened.
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the caller goes on. Binary mode keeps the bytes exact, which the MD5 test depends on.
    std::ofstream(file, std::ios::binary) << text;
}

std::string Read(const fs::path& file)
{
    // A missing file reads as an empty string, just like an empty one; tests that care about
    // absence use fs::exists.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FileUtils, PathPieces)
{
    EXPECT_EQ(FileUtils::GetFileName("a/b/c.txt"), "c.txt");
    EXPECT_EQ(FileUtils::GetFileName("a/b/"), "");
    EXPECT_EQ(FileUtils::GetFileName("c"), "c");
    EXPECT_EQ(FileUtils::GetFileNameWithoutExtension("a/b.tar.gz"), "b.tar");
    EXPECT_EQ(FileUtils::GetFileNameWithoutExtension("a/noext"), "noext");
    EXPECT_EQ(FileUtils::GetDirectoryName("a/b/c.txt"), "a/b");
    EXPECT_EQ(FileUtils::GetDirectoryName("/c.txt"), "/");
    EXPECT_EQ(FileUtils::GetDirectoryName("c.txt"), "");
    // The root has no parent and gives an empty string, whereas a file directly below it gives
    // "/".
    EXPECT_EQ(FileUtils::GetDirectoryName("/"), "");
    EXPECT_EQ(FileUtils::CombinePath("a", "b"), "a/b");
    EXPECT_EQ(FileUtils::CombinePath("a/", "b"), "a/b");
    // An absolute second part replaces the first one instead of being appended.
    EXPECT_EQ(FileUtils::CombinePath("a", "/abs"), "/abs");
    EXPECT_EQ(FileUtils::CombinePath("", "b"), "b");
}

TEST(FileUtils, MatchAndFileTypeRegex)
{
    EXPECT_EQ(FileUtils::RegexOfFileType("png"), "\\.png$");
    EXPECT_EQ(FileUtils::RegexOfFileType(".png"), "\\.png$");
    EXPECT_TRUE(FileUtils::IsMatch("x/a.png", FileUtils::RegexOfFileType("png"), ""));
    EXPECT_FALSE(FileUtils::IsMatch("x/a.pngs", FileUtils::RegexOfFileType("png"), ""));
    // The last argument is a pattern of paths to leave out, and it wins even when the first
    // pattern matches.
    EXPECT_FALSE(FileUtils::IsMatch("x/a.png", "png", "^x/"));
    EXPECT_TRUE(FileUtils::IsMatch("y/a.png", "png", "^x/"));
    EXPECT_TRUE(FileUtils::IsMatch("", "png", "")); // an empty path is not tested against the match
}

TEST(FileUtils, FindFilesByDepth)
{
    testing_support::TempDir dir;
    Put(dir / "a.png", "");
    Put(dir / "b.txt", "");
    Put(dir / "sub/c.png", "");
    const std::string root = dir.Path().string();
    const std::string png = FileUtils::RegexOfFileType("png");
    // The last argument is the depth: 0 looks at the given path only, 1 adds the direct content of
    // the folder, and -1 sets no limit.
    EXPECT_EQ(FileUtils::FindFiles(root, false, png, "", 1),
              std::vector<std::string>{(dir / "a.png").string()});
    EXPECT_EQ(FileUtils::FindFiles(root, false, png, "", -1),
              (std::vector<std::string>{(dir / "a.png").string(), (dir / "sub/c.png").string()}));
    EXPECT_TRUE(FileUtils::FindFiles(root, false, png, "", 0).empty());
    EXPECT_EQ(FileUtils::FindFiles(root, false, "", "", 0),
              std::vector<std::string>{root}); // the folder itself
    // When folders are asked for, root is the only result even without a depth limit; sub below it
    // is not listed.
    EXPECT_EQ(FileUtils::FindFiles(root, true, "", "", -1), std::vector<std::string>{root});
    EXPECT_EQ(FileUtils::FindFiles((dir / "b.txt").string(), false, "", "", 0),
              std::vector<std::string>{(dir / "b.txt").string()});
    EXPECT_TRUE(FileUtils::FindFiles((dir / "b.txt").string(), true, "", "", 0).empty());
    std::vector<std::string> collected{"kept"};
    // This form adds to the caller's list and keeps what is already there. The "sub" pattern
    // leaves out sub/c.png.
    FileUtils::FindFiles(root, false, collected, png, "sub", -1);
    EXPECT_EQ(collected, (std::vector<std::string>{"kept", (dir / "a.png").string()}));
}

TEST(FileUtils, MakePath)
{
    testing_support::TempDir dir;
    EXPECT_TRUE(FileUtils::MakePath((dir / "x/y/z").string()));
    EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
    EXPECT_TRUE(FileUtils::MakePath(""));
    Put(dir / "file", "");
    // "file" is a regular file, so no folder can be made below it and the call reports false.
    EXPECT_FALSE(FileUtils::MakePath((dir / "file/below").string()));
}

TEST(FileUtils, CheckedCopy)
{
    testing_support::TempDir dir;
    Put(dir / "src.txt", "new");
    Put(dir / "dst.txt", "old");
    fs::create_directories(dir / "folder");
    // Neither a missing source nor a refused overwrite may change the target, so one check covers
    // both calls.
    FileUtils::CopyFileChecked((dir / "missing").string(), (dir / "dst.txt").string(), true);
    FileUtils::CopyFileChecked((dir / "src.txt").string(), (dir / "dst.txt").string(), false);
    EXPECT_EQ(Read(dir / "dst.txt"), "old");
    FileUtils::CopyFileChecked((dir / "src.txt").string(), (dir / "dst.txt").string(), true);
    EXPECT_EQ(Read(dir / "dst.txt"), "new");
    // A folder as target means a copy inside it under the source's name. Nothing of that name
    // exists there, so it works without overwriting.
    FileUtils::CopyFileChecked((dir / "src.txt").string(), (dir / "folder").string(), false);
    EXPECT_EQ(Read(dir / "folder/src.txt"), "new");
    FileUtils::CopyFileChecked((dir / "src.txt").string(), (dir / "src.txt").string(), true); // same file
    EXPECT_EQ(Read(dir / "src.txt"), "new");
}

TEST(FileUtils, CheckedMove)
{
    testing_support::TempDir dir;
    Put(dir / "a.txt", "a");
    Put(dir / "b.txt", "b");
    fs::create_directories(dir / "folder");
    // Moving a file onto itself must do nothing; removing the target first would lose the only
    // copy.
    FileUtils::MoveFileChecked((dir / "a.txt").string(), (dir / "a.txt").string());
    EXPECT_TRUE(fs::exists(dir / "a.txt"));
    FileUtils::MoveFileChecked((dir / "a.txt").string(), (dir / "b.txt").string()); // replaces the target
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_EQ(Read(dir / "b.txt"), "a");
    FileUtils::MoveFileChecked((dir / "b.txt").string(), (dir / "folder").string());
    EXPECT_EQ(Read(dir / "folder/b.txt"), "a");
    FileUtils::MoveFileChecked((dir / "missing").string(), (dir / "x").string());
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(FileUtils, FileMD5)
{
    testing_support::TempDir dir;
    Put(dir / "abc", "abc");
    Put(dir / "empty", "");
    EXPECT_EQ(FileUtils::GetFileMD5((dir / "abc").string()), "900150983cd24fb0d6963f7d28e17f72");
    // An empty file has a digest of its own, so an empty result stands only for a path that could
    // not be read as a file, such as a missing one or a folder.
    EXPECT_EQ(FileUtils::GetFileMD5((dir / "empty").string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(FileUtils::GetFileMD5((dir / "missing").string()), "");
    EXPECT_EQ(FileUtils::GetFileMD5(dir.Path().string()), "");
}
} // namespace
