// Test support for the configuration code: a temporary working folder, the
// configuration records reset to their static start, message boxes and
// window messages recorded, and the process locale under test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/commands/AcqParams.h"
#include "core/config/ConfigSeams.h"
#include "core/runtime/DeviceState.h"
#include "core/config/DisplaySettings.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/app/WindowTargets.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"

#include "platform/tests/TestFiles.h"

namespace config_test {

namespace fs = std::filesystem;

using test_files::ReadText;
using test_files::WriteText;

// The locales the tests run under: "C" and a comma-decimal one.
inline const char* const kCommaLocale = "de_DE.UTF-8";

// The whole program runs under the locale its environment names (LC_ALL and
// friends), as a Qt application does; "LC_ALL=de_DE.UTF-8 <test>" runs every
// test under the comma-decimal locale.
inline std::string& EnvironmentLocale() {
    static std::string name = "C";
    return name;
}

class EnvironmentLocaleSetup : public ::testing::Environment {
public:
    void SetUp() override {
        if (const char* name = std::setlocale(LC_ALL, "")) EnvironmentLocale() = name;
    }
};

inline ::testing::Environment* const g_environmentLocale =
    ::testing::AddGlobalTestEnvironment(new EnvironmentLocaleSetup);

struct PostedMessage {
    int target;
    unsigned msg;
    bool operator==(const PostedMessage&) const = default;
};

// Base fixture: a fresh working folder as g_appFolder, all configuration
// records and seams back to their static start, and recorders for message
// boxes and posted window messages.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tamsen_config_XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        m_dir = tmpl;
        g_appFolder = m_dir.string() + "/";
        ResetRecords();
        platform::InstallMessageBoxService([this](std::string_view text, std::string_view, unsigned type) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.emplace_back(text);
            return platform::DefaultButtonResult(type);
        });
        for (int target : {kMainWnd, kViewWnd, kWorkParaWnd, kReplayWnd})
            platform::RegisterWindowTarget(target, [this, target](unsigned msg, std::uintptr_t, std::intptr_t) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_posts.push_back({target, msg});
            });
    }

    void TearDown() override {
        for (int target : {kMainWnd, kViewWnd, kWorkParaWnd, kReplayWnd}) platform::UnregisterWindowTarget(target);
        platform::InstallMessageBoxService({});
        g_configSeams = ConfigSeams{};
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    static void ResetRecords() {
        g_workParams.Set(WorkParams{});
        g_portPara.Set(PortPara{});
        g_alertConfig.Set(AlertConfig{});
        g_outputConfig = OutputConfig{};
        g_deviceType.Set("KX310A");
        g_displayPara = DisplayPara{};
        g_imagePara = ImagePara{};
        g_modelLimits.Set(ModelLimits{});
        g_netSettings = NetSettings{};
        g_debugCfg = DebugCfg{};
        g_systemCfg = SystemCfg{};
        g_app.m_strDataPath.clear();
        g_app.m_strParamFile.clear();
        g_app.m_nRunMode = 0;
        g_app.m_bProjectReady = 0;
        g_app.m_bSystemCfgLoaded = false;
        g_app.m_bNormalMode = true;
        g_app.m_nDeviceModel = 10;
        g_app.m_strFirmwareVersion.Set(std::string());
        g_app.m_strDeviceId.Set(std::string());
        g_acqParams.Set(AcqParamBlock{});
        g_app.m_strTitlePath.clear();
        g_app.m_bTitlePathShown = false;
        g_configSeams = ConfigSeams{};
        g_devState.SetDeviceModel(10);
    }

    fs::path Path(const std::string& name) const { return m_dir / name; }
    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    std::vector<std::string> Boxes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_boxes;
    }
    std::vector<PostedMessage> Posts() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_posts;
    }

    fs::path m_dir;

private:
    std::mutex m_lock;
    std::vector<std::string> m_boxes;
    std::vector<PostedMessage> m_posts;
};

// A ConfigTest run once per locale; the comma-decimal run is skipped when that
// locale is not installed.
class ConfigLocaleTest : public ConfigTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        ConfigTest::SetUp();
    }
    void TearDown() override {
        ConfigTest::TearDown();
        std::setlocale(LC_ALL, EnvironmentLocale().c_str());
    }
};

inline std::string LocaleName(const ::testing::TestParamInfo<const char*>& info) {
    return std::string(info.param) == "C" ? "C_locale" : "comma_decimal_locale";
}

}  // namespace config_test

#define INSTANTIATE_CONFIG_LOCALES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Locales, Suite, ::testing::Values("C", config_test::kCommaLocale), config_test::LocaleName)
