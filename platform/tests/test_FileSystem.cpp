/*
 * Tests the folder helpers: creating exactly one directory level, querying free space, and finding
 * the executable and working folders.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

using namespace platform;
namespace fs = std::filesystem;

namespace {

TEST(FileSystem, CreatesOneLevelLikeCreateDirectory) {
    // The name includes the process id so that concurrent runs use different folders; it is
    // removed first in case an earlier run left it.
    const fs::path base = fs::temp_directory_path() / ("tamsen_fs_" + std::to_string(::getpid()));
    fs::remove_all(base);
    // Creation fails, as CreateDirectory does, when the parent is missing or the directory already
    // exists.
    EXPECT_FALSE(CreateOneDirectory(base / "a" / "b"));  // parent missing: no parents made
    EXPECT_TRUE(CreateOneDirectory(base));
    EXPECT_FALSE(CreateOneDirectory(base));  // exists already
    EXPECT_TRUE(CreateOneDirectory(base / "a"));
    EXPECT_TRUE(fs::is_directory(base / "a"));

    auto free = FreeDiskBytes(base);
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    EXPECT_FALSE(FreeDiskBytes(base / "missing").has_value());
    fs::remove_all(base);
}

TEST(FileSystem, KnowsTheExecutableAndWorkingFolders) {
    const fs::path exeFolder = ExecutableFolder();
    ASSERT_FALSE(exeFolder.empty());
    EXPECT_TRUE(exeFolder.is_absolute());
    // The test binary is named platform_FileSystem, so it must be in the folder that was found.
    EXPECT_TRUE(fs::exists(exeFolder / "platform_FileSystem"));
    EXPECT_EQ(CurrentFolder(), fs::current_path());
}

}  // namespace
