// Test support for the application object: a temporary working folder with a
// lock folder of its own, the records back to their static start, message
// boxes recorded (text, caption, type) and answered from a script.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/App.h"
#include "core/app/AppHooks.h"
#include "core/app/AppLanguage.h"
#include "core/app/MainLog.h"
#include "core/status/StatusBoard.h"
#include "core/config/tests/ConfigTestSupport.h"
#include "platform/MessageBox.h"
#include "shared/StringTable.h"

namespace app_test {

namespace fs = std::filesystem;
using config_test::ReadText;
using config_test::WriteText;

struct ShownBox {
    std::string text;
    std::string caption;
    unsigned type = 0;
};

// Gives access to the configuration tests' reset of every record.
struct RecordReset : config_test::ConfigTest {
    using config_test::ConfigTest::ResetRecords;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tamsen_app_XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        m_dir = tmpl;
        fs::create_directory(m_dir / "lock");
        fs::create_directory(m_dir / "data");
        RecordReset::ResetRecords();
        g_appHooks = AppLifecycleHooks{};
        g_hMainWnd = nullptr;
        g_bEnglish = 0;
        g_bLangChanged = 0;
        SetStringTableEnglish(false);
        g_msgCaption = kProductWord;
        for (auto& fn : g_pfnDetect) fn = nullptr;
        g_pfnSideScan = nullptr;
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view caption, unsigned type) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.push_back({std::string(text), std::string(caption), type});
            if (m_answers.empty()) return platform::DefaultButtonResult(type);
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }

    void TearDown() override {
        platform::InstallMessageBoxService({});
        g_mainLog.Close();
        g_statusBoard.LogClose();
        g_appHooks = AppLifecycleHooks{};
        g_hMainWnd = nullptr;
        SetStringTableEnglish(false);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // An environment in the temporary folder, with its own lock folder.
    AppEnvironment Environment(CAppThreadRegistry& threads) const {
        AppEnvironment env;
        env.currentFolder = m_dir.string();
        env.programFolder = m_dir / "bin";
        env.lockFolder = m_dir / "lock";
        env.threads = &threads;
        return env;
    }

    // SystemCfg.ini with the run mode and an existing data folder, every peer
    // on the loopback network.
    void WriteSystemCfg(int runMode) const {
        WriteText(m_dir / "SystemCfg.ini", "[RUNMODE]\r\nRunMode=" + std::to_string(runMode) +
                                               "\r\n[PRJPARA]\r\nPRJPATH=" + (m_dir / "data").string() +
                                               "\r\n[DEVICELISTEN]\r\nIP=127.0.0.1\r\nPORT=0\r\n");
    }

    void AnswerNextBox(int answer) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answers.push_back(answer);
    }

    std::vector<ShownBox> Boxes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_boxes;
    }

    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const ShownBox& b : Boxes()) texts.push_back(b.text);
        return texts;
    }

    fs::path m_dir;

private:
    std::mutex m_lock;
    std::vector<ShownBox> m_boxes;
    std::deque<int> m_answers;
};

}  // namespace app_test
