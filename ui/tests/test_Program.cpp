// The real Tamsen program, offscreen, in a temporary working folder: it comes
// up, serves, refuses a second instance and ends through its ordered close
// path on SIGTERM and SIGINT. Offscreen no box waits for a click: each is
// logged and answered with its default button.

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
#include "ui/tests/TamsenChild.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui_test;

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

// The surveyor's saved parameters, all different from the built-in defaults.
constexpr const char* kSavedParameters =
    "[SetedPara]\r\nACVELOCITY=14800\r\n[RealTimePara]\r\npower=199\r\nRangeLevel=12\r\nbegainGain=33\r\n";

void ExpectSavedParametersKept(const fs::path& params) {
    EXPECT_EQ(platform::IniGetInt(params, "SetedPara", "ACVELOCITY", -1), 14800) << ReadText(params);
    EXPECT_EQ(platform::IniGetInt(params, "RealTimePara", "power", -1), 199);
    EXPECT_EQ(platform::IniGetInt(params, "RealTimePara", "RangeLevel", -1), 12);
    EXPECT_EQ(platform::IniGetInt(params, "RealTimePara", "begainGain", -1), 33);
}

TEST(TamsenProgram, StartUpBoxOffscreenIsLoggedAndAnsweredAndTheCloseKeepsTheSavedParameters) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        WorkingFolder w = WorkingFolder::Make();
        // A data folder that does not exist: start-up makes the default one and says so in a box.
        platform::IniWriteString(w.dir / "SystemCfg.ini", "PRJPARA", "PRJPATH", (w.dir / "gone").string());
        WriteText(w.dir / "sonarConfigPara.ini", kSavedParameters);
        TamsenChild tamsen(w);
        ASSERT_TRUE(tamsen.WaitUntilServing(w.devicePort)) << Diagnostics(w);
        const std::string log = ReadText(w.dir / "Tamsen.vpj");
        EXPECT_NE(log.find("[message box] Tamsen: 数据存储目录不存在！"), std::string::npos) << log;
        EXPECT_TRUE(fs::is_directory(w.dir / "TamsenData"));

        ASSERT_TRUE(tamsen.SignalAndWait(sig, 5000)) << "still running after the signal\n" << Diagnostics(w);
        EXPECT_TRUE(tamsen.ExitedCleanly()) << Diagnostics(w);
        EXPECT_NE(ReadText(w.dir / "QMV.vpj").find("INFO:CLOSE!"), std::string::npos);
        ExpectSavedParametersKept(w.dir / "sonarConfigPara.ini");
    }
}

TEST(TamsenProgram, SecondInstanceOffscreenSaysSoAndEndsWithoutTouchingTheFirst) {
    WorkingFolder first = WorkingFolder::Make();
    WriteText(first.dir / "sonarConfigPara.ini", kSavedParameters);
    TamsenChild tamsen(first);
    ASSERT_TRUE(tamsen.WaitUntilServing(first.devicePort)) << Diagnostics(first);

    // The second program, in the same working folder and runtime folder (its
    // output replaces the first's in output.txt).
    {
        TamsenChild second(first);
        ASSERT_TRUE(second.WaitForExit(5000)) << "the second instance waits for a click nobody can give";
        EXPECT_EQ(second.ExitCode(), 1);
    }
    EXPECT_NE(ReadText(first.dir / "output.txt").find("[message box] Tamsen: Tamsen 已运行！"), std::string::npos)
        << ReadText(first.dir / "output.txt");
    const std::string status = ReadText(first.dir / "QMV.vpj");
    EXPECT_EQ(status.find("INFO:RUN!"), status.rfind("INFO:RUN!")) << status;
    EXPECT_EQ(status.find("CLOSE!"), std::string::npos) << status;
    ExpectSavedParametersKept(first.dir / "sonarConfigPara.ini");

    EXPECT_TRUE(tamsen.Running());
    ASSERT_TRUE(tamsen.SignalAndWait(SIGTERM, 5000)) << Diagnostics(first);
    EXPECT_TRUE(tamsen.ExitedCleanly());
    ExpectSavedParametersKept(first.dir / "sonarConfigPara.ini");
}

}  // namespace
