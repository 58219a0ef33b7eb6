// The program's own objects (CTamsenProcess, as main() builds them) with its
// message boxes shown, and nobody to click them: a close request (SIGTERM or
// the main window's close) while a box is open ends the box and closes the
// program in order, during start-up and after it.
//
// The program closes once per process, so each case runs in a child process:
// this test program started again with the case in its environment, where
// only CloseWithBoxOpenChild runs. The test program lies beside the
// processing libraries, as Tamsen does, so start-up finds them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/app/App.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "ui/frame/MainFrame.h"
#include "ui/TamsenProcess.h"
#include "ui/tests/UiTestSupport.h"

extern char** environ;

namespace {

using namespace ui_test;

constexpr const char* kCaseVariable = "TAMSEN_CLOSE_CASE";
constexpr const char* kFolderVariable = "TAMSEN_CLOSE_FOLDER";

// The surveyor's saved parameters, all different from the built-in defaults.
constexpr const char* kSavedParameters =
    "[SetedPara]\r\nACVELOCITY=14800\r\n[RealTimePara]\r\npower=199\r\nRangeLevel=12\r\nbegainGain=33\r\n";

constexpr const char* kDataFolderBox = "数据存储目录不存在！";
constexpr const char* kWorkerQuestion = "继续记录?";

struct CloseCase {
    const char* name;
    bool duringStartup;  // the data-folder box of start-up, else a worker's question afterwards
    bool bySignal;       // SIGTERM, else the main window's close
};

const CloseCase kCases[] = {
    {"sigterm-startup-box", true, true},
    {"window-close-startup-box", true, false},
    {"sigterm-worker-box", false, true},
    {"window-close-worker-box", false, false},
};

const CloseCase* FindCase(const std::string& name) {
    for (const CloseCase& c : kCases)
        if (name == c.name) return &c;
    return nullptr;
}

// ---- the child ----

TEST(CloseWithBoxOpenChild, RunsOneCase) {
    const char* caseName = std::getenv(kCaseVariable);
    const char* folder = std::getenv(kFolderVariable);
    if (!caseName || !folder) GTEST_SKIP() << "runs only as the child of CloseWithBoxOpen";
    const CloseCase* c = FindCase(caseName);
    ASSERT_NE(c, nullptr) << caseName;
    ASSERT_EQ(::chdir(folder), 0);
    // As main() does.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);

    ui::CTamsenProcess process({}, ui::BoxDisplay::Shown);
    std::thread worker;
    std::atomic<int> workerAnswer{0};
    QString boxSeen;
    bool closeSent = false;

    // Watches for the box; once it is open (and nobody clicks it), asks the
    // program to close.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const CTamsenApp* app = TheApp();
        if (!c->duringStartup && !worker.joinable() && app && app->m_bStarted) {
            worker = std::thread([&] {
                workerAnswer = platform::ShowMessageBox(kWorkerQuestion, "Tamsen", platform::MB_OKCANCEL);
            });
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || closeSent) return;
        boxSeen = box->text();
        closeSent = true;
        if (c->bySignal) ::kill(::getpid(), SIGTERM);
        else process.Ui().MainWindow()->close();
    });
    watch.start();

    const int exitCode = process.Run();
    watch.stop();
    if (worker.joinable()) worker.join();

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(closeSent) << "no box was shown";
    if (c->duringStartup) {
        EXPECT_TRUE(boxSeen.startsWith(QString::fromUtf8(kDataFolderBox))) << boxSeen.toStdString();
    } else {
        EXPECT_EQ(boxSeen, QString::fromUtf8(kWorkerQuestion));
        // A question that the close ended is not confirmed.
        EXPECT_EQ(workerAnswer.load(), platform::IDCANCEL);
    }
}

// ---- the parent ----

// Runs this test program as the child of one case; its exit status, or -1
// when it did not end within the time.
int RunChild(const CloseCase& c, const WorkingFolder& w, int timeoutMs) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0) continue;
        env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_RUNTIME_DIR=" + w.runtime.string());
    env.push_back(std::string(kCaseVariable) + "=" + c.name);
    env.push_back(std::string(kFolderVariable) + "=" + w.dir.string());
    const std::string self = platform::ExecutableFolder() / "ui_CloseWithBoxOpen";
    std::vector<std::string> args = {self, "--gtest_filter=CloseWithBoxOpenChild.*"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = (w.dir / "child.txt").string();

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

TEST(CloseWithBoxOpen, EndsTheBoxClosesInOrderAndKeepsTheSavedParameters) {
    for (const CloseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        WorkingFolder w = WorkingFolder::Make();
        if (c.duringStartup)
            platform::IniWriteString(w.dir / "SystemCfg.ini", "PRJPARA", "PRJPATH", (w.dir / "gone").string());
        WriteText(w.dir / "sonarConfigPara.ini", kSavedParameters);

        ASSERT_EQ(RunChild(c, w, 20000), 0) << ReadText(w.dir / "child.txt");

        const fs::path params = w.dir / "sonarConfigPara.ini";
        EXPECT_EQ(platform::IniGetInt(params, "SetedPara", "ACVELOCITY", -1), 14800) << ReadText(params);
        EXPECT_EQ(platform::IniGetInt(params, "RealTimePara", "power", -1), 199);
        EXPECT_EQ(platform::IniGetInt(params, "RealTimePara", "RangeLevel", -1), 12);
        EXPECT_EQ(platform::IniGetInt(params, "RealTimePara", "begainGain", -1), 33);
        // The close ran once, in order; the box text is in the main log.
        const std::string status = ReadText(w.dir / "QMV.vpj");
        EXPECT_NE(status.find("INFO:CLOSE!"), std::string::npos) << status;
        EXPECT_EQ(status.find("INFO:CLOSE!"), status.rfind("INFO:CLOSE!")) << status;
        const std::string log = ReadText(w.dir / "Tamsen.vpj");
        EXPECT_NE(log.find(c.duringStartup ? kDataFolderBox : kWorkerQuestion), std::string::npos) << log;
        EXPECT_FALSE(CanConnect(w.devicePort));
    }
}

}  // namespace
