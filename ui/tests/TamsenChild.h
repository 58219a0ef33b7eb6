// The built Tamsen program as a child process: started offscreen in a
// working folder with its output in output.txt there, watched until it ends,
// killed when the test leaves while it still runs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ui/tests/UiTestSupport.h"

extern char** environ;

namespace ui_test {

// Tamsen started in the working folder, offscreen.
class TamsenChild {
    using Clock = std::chrono::steady_clock;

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

    // Waits for the program to end by itself; false when it did not in time.
    bool WaitForExit(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            if (!Running()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int ExitCode() const { return m_exited && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_status = 0;
};

inline std::string Diagnostics(const WorkingFolder& w) {
    return "program output:\n" + ReadText(w.dir / "output.txt") + "\nmain log:\n" + ReadText(w.dir / "Tamsen.vpj");
}

}  // namespace ui_test
