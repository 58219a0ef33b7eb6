/*
 * Checks that a named lock file in a folder admits one holder at a time across processes.
 * TryInChild forks a child that tries the lock and hands back its InstanceLockResult as the exit
 * status. Each test gets its own empty folder, named from the process id and the test name. The
 * cases cover refusal while the lock is held, independent names, release, the lock dropping when
 * its holder exits, and failure on bad names or a missing folder.
 */
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tamsen_lock_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing before creating clears anything left by an earlier run with the same pid and
        // test name, so each test starts from an empty folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Tries the lock in a child process; returns what the child got.
    InstanceLockResult TryInChild(const char* name) {
        pid_t pid = ::fork();
        if (pid == 0) {
            InstanceLock lock;
            // _exit skips gtest's teardown and static destructors in the child, and the result
            // travels as the exit code, which WEXITSTATUS reads back from its low 8 bits.
            _exit(static_cast<int>(lock.Acquire(dir_, name)));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return static_cast<InstanceLockResult>(WEXITSTATUS(status));
    }

    fs::path dir_;
};

TEST_F(InstanceLockTest, SecondProcessIsRefusedUntilTheFirstReleases) {
    InstanceLock first;
    ASSERT_EQ(first.Acquire(dir_, "Tamsen"), InstanceLockResult::Acquired);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_TRUE(fs::exists(dir_ / "Tamsen.lock"));
    EXPECT_EQ(TryInChild("Tamsen"), InstanceLockResult::HeldElsewhere);
    EXPECT_EQ(TryInChild("Burnwick"), InstanceLockResult::Acquired);  // other names are independent

    InstanceLock sameProcess;
    // Even inside the holding process, a separate InstanceLock for the same name is refused.
    EXPECT_EQ(sameProcess.Acquire(dir_, "Tamsen"), InstanceLockResult::HeldElsewhere);
    EXPECT_FALSE(sameProcess.IsHeld());

    first.Release();
    EXPECT_EQ(TryInChild("Tamsen"), InstanceLockResult::Acquired);
}

TEST_F(InstanceLockTest, LockIsDroppedWhenTheHolderExits) {
    pid_t pid = ::fork();
    if (pid == 0) {
        static InstanceLock held;  // never released explicitly
        held.Acquire(dir_, "Tamsen");
        _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    InstanceLock next;
    EXPECT_EQ(next.Acquire(dir_, "Tamsen"), InstanceLockResult::Acquired);
}

TEST_F(InstanceLockTest, BadNamesAndFoldersFail) {
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(dir_, ""), InstanceLockResult::Failed);
    EXPECT_EQ(lock.Acquire(dir_, "../escape"), InstanceLockResult::Failed);
    EXPECT_EQ(lock.Acquire(dir_ / "missing", "Tamsen"), InstanceLockResult::Failed);
    EXPECT_FALSE(lock.IsHeld());
}

}  // namespace
