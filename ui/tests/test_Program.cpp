// The real Tamsen program, offscreen, in a temporary working folder: it comes
// up, serves, refuses a second instance and ends through its ordered close
// path on SIGTERM and SIGINT.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/app/App.h"
#include "platform/Ini.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "shared/StringTable.h"
#include "ui/tests/UiTestSupport.h"

extern char** environ;

namespace {

using namespace ui_test;
using Clock = std::chrono::steady_clock;

// A loopback port that is free now.
uint16_t FreePort() {
    platform::Socket s;
    if (platform::TcpListen(s, {platform::Ipv4Loopback(), 0}) != platform::ListenFailure::None) return 0;
    platform::Ipv4Endpoint local;
    return platform::LocalEndpoint(s, local) ? local.port : 0;
}

bool CanConnect(uint16_t port) {
    platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Tcp);
    return platform::ConnectWithTimeout(s, {platform::Ipv4Loopback(), port}, 200).Ok();
}

// A working folder made from the runtime files, with its data folder and the
// device server on a free loopback port; and a runtime folder of its own for
// the single-instance lock.
struct WorkingFolder {
    fs::path dir;
    fs::path runtime;
    uint16_t devicePort = 0;

    static WorkingFolder Make() {
        WorkingFolder w;
        w.dir = MakeTempFolder("tamsen_run");
        fs::copy(TAMSEN_RES_DIR, w.dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directory(w.dir / "data");
        w.runtime = w.dir / "runtime";
        fs::create_directory(w.runtime);
        fs::permissions(w.runtime, fs::perms::owner_all, fs::perm_options::replace);
        w.devicePort = FreePort();
        const fs::path cfg = w.dir / "SystemCfg.ini";
        platform::IniWriteString(cfg, "PRJPARA", "PRJPATH", (w.dir / "data").string());
        platform::IniWriteString(cfg, "DEVICELISTEN", "IP", "127.0.0.1");
        platform::IniWriteString(cfg, "DEVICELISTEN", "PORT", std::to_string(w.devicePort));
        platform::IniWriteString(cfg, "ExternalCallLISTEN", "IP", "127.0.0.1");
        platform::IniWriteString(cfg, "ExternalCallLISTEN", "PORT", std::to_string(FreePort()));
        platform::IniWriteString(cfg, "REMOTECTRL", "LOCALIP", "127.0.0.1");
        platform::IniWriteString(cfg, "REMOTECTRL", "LOCALPORT", std::to_string(FreePort()));
        return w;
    }

    ~WorkingFolder() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// Tamsen started in the working folder, offscreen.
class TamsenChild {
public:
    explicit TamsenChild(const WorkingFolder& w, std::vector<std::string> args = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0) continue;
            env.push_back(entry);
        }
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("XDG_RUNTIME_DIR=" + w.runtime.string());
        args.insert(args.begin(), TAMSEN_PROGRAM);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string dir = w.dir.string();
        const std::string out = (w.dir / "output.txt").string();

        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            if (::chdir(dir.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }

    ~TamsenChild() {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool Running() {
        if (m_pid <= 0 || m_exited) return false;
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_exited = true;
        return !m_exited;
    }

    // Waits until the device server accepts connections.
    bool WaitUntilServing(uint16_t port, int timeoutMs = 15000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            if (!Running()) return false;
            if (CanConnect(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Sends the signal and waits for the exit; false when it did not end in time.
    bool SignalAndWait(int sig, int timeoutMs) {
        ::kill(m_pid, sig);
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            if (!Running()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    bool ExitedCleanly() const { return m_exited && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_status = 0;
};

std::string Diagnostics(const WorkingFolder& w) {
    return "program output:\n" + ReadText(w.dir / "output.txt") + "\nmain log:\n" + ReadText(w.dir / "Tamsen.vpj");
}

TEST(TamsenProgram, ComesUpAndEndsThroughTheCloseOnSigtermAndSigint) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        WorkingFolder w = WorkingFolder::Make();
        TamsenChild tamsen(w);
        ASSERT_TRUE(tamsen.WaitUntilServing(w.devicePort)) << Diagnostics(w);
        const std::string running = ReadText(w.dir / "QMV.vpj");
        EXPECT_NE(running.find("INFO:RUN!"), std::string::npos) << running;
        EXPECT_EQ(running.find("CLOSE!"), std::string::npos);

        ASSERT_TRUE(tamsen.SignalAndWait(sig, 5000)) << "still running after the signal\n" << Diagnostics(w);
        EXPECT_TRUE(tamsen.ExitedCleanly()) << Diagnostics(w);
        const std::string closed = ReadText(w.dir / "QMV.vpj");
        const auto run = closed.find("INFO:RUN!");
        const auto close = closed.find("INFO:CLOSE!");
        ASSERT_NE(close, std::string::npos) << closed;
        EXPECT_LT(run, close);
        // The close path saved the parameters and gave the port and the lock back.
        const fs::path params = w.dir / "sonarConfigPara.ini";
        for (const char* section : {"RealTimePara", "SetedPara", "DisplayPara"})
            EXPECT_NE(ReadText(params).find(std::string("[") + section + "]"), std::string::npos) << section;
        EXPECT_FALSE(CanConnect(w.devicePort));
        platform::InstanceLock lock;
        EXPECT_EQ(lock.Acquire(w.runtime, "Tamsen"), platform::InstanceLockResult::Acquired);
    }
}

TEST(TamsenProgram, SecondInstanceIsRefusedWhileTheFirstRunsOn) {
    WorkingFolder first = WorkingFolder::Make();
    TamsenChild tamsen(first);
    ASSERT_TRUE(tamsen.WaitUntilServing(first.devicePort)) << Diagnostics(first);

    // The second instance is this process, started in a folder of its own
    // with the same runtime folder.
    const fs::path secondDir = MakeTempFolder("tamsen_second");
    std::vector<std::string> boxes;
    platform::InstallMessageBoxService([&](std::string_view text, std::string_view, unsigned type) {
        boxes.emplace_back(text);
        return platform::DefaultButtonResult(type);
    });
    {
        AppEnvironment env;
        env.currentFolder = secondDir.string();
        env.programFolder = TAMSEN_PROGRAM_DIR;
        env.lockFolder = first.runtime;
        CAppThreadRegistry threads;
        env.threads = &threads;
        CTamsenApp second(env, AppUiHooks{});
        EXPECT_FALSE(second.InitInstance());
        second.ExitInstance();
    }
    platform::InstallMessageBoxService(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string(LoadStringText(127)));
    EXPECT_FALSE(fs::exists(secondDir / "QMV.vpj"));
    std::error_code ec;
    fs::remove_all(secondDir, ec);

    // The first runs on untouched.
    EXPECT_TRUE(tamsen.Running());
    EXPECT_TRUE(CanConnect(first.devicePort));
    EXPECT_EQ(ReadText(first.dir / "QMV.vpj").find("CLOSE!"), std::string::npos);
    ASSERT_TRUE(tamsen.SignalAndWait(SIGTERM, 5000)) << Diagnostics(first);
    EXPECT_TRUE(tamsen.ExitedCleanly()) << Diagnostics(first);

    EXPECT_EQ(boxes[0], "Tamsen 已运行！");
}

}  // namespace
