// The start-up language switch with the real English resources
// (TamsenMultiLang.qm built beside the program).

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "core/app/AppLanguage.h"
#include "core/config/SystemConfig.h"
#include "platform/MessageBox.h"
#include "shared/StringTable.h"
#include "ui/EnglishResources.h"
#include "ui/tests/UiTestSupport.h"

namespace {

using namespace ui_test;

struct LanguageCase {
    const char* name;
    const char* languageFile;  // content of Multi.lang, or nullptr for none
    bool resourcesPresent;
    bool result;
    uint8_t english;
    const char* box;  // the box shown, or nullptr
};

// Each row rewrites Multi.lang in a fresh temp folder, runs LoadLanguageResources with a loader
// that counts its calls, and checks the return value, g_bEnglish, the string table, a Qt
// translation and the message boxes shown.
TEST(LanguageResources, StartUpTable) {
    const fs::path dir = MakeTempFolder("tamsen_lang");
    ASSERT_FALSE(dir.empty());
    g_appFolder = dir.string() + "/";
    g_msgCaption = kProductWord;
    std::vector<std::string> boxes;
    // Boxes are recorded and answered at once with the default button, so no row waits for a
    // click.
    platform::InstallMessageBoxService([&](std::string_view text, std::string_view, unsigned type) {
        boxes.emplace_back(text);
        return platform::DefaultButtonResult(type);
    });
    const fs::path present = fs::path(TAMSEN_PROGRAM_DIR) / "TamsenMultiLang.qm";
    // A path in the temporary folder, where no .qm file is ever written, so loading it fails.
    const fs::path missing = dir / "TamsenMultiLang.qm";
    ASSERT_TRUE(fs::exists(present));

    // As traced in these rows, bEnglish=2 is stored as 1, and a zero value, a missing key or a
    // missing file all leave 0. With missing resources the language stays English but the result
    // is false and one box is shown.
    const LanguageCase cases[] = {
        {"no file", nullptr, true, true, 0, nullptr},
        {"bEnglish 0", "[English]\r\nbEnglish=0\r\n", true, true, 0, nullptr},
        {"no key", "[English]\r\nbChinese=1\r\n", true, true, 0, nullptr},
        {"bEnglish 2, resources present", "[English]\r\nbEnglish=2\r\n", true, true, 1, nullptr},
        {"bEnglish 1, resources missing", "[English]\r\nbEnglish=1\r\n", false, false, 1,
         "Unable to load resource DLL!"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Clears the previous row's Multi.lang so the "no file" row really has none; the
        // error_code form avoids a throw when the file is absent.
        fs::remove(dir / "Multi.lang", ec);
        if (c.languageFile) WriteText(dir / "Multi.lang", c.languageFile);
        boxes.clear();
        // Each row starts with the Chinese string table, so an English table can only come from
        // this row's load.
        SetStringTableEnglish(false);
        ui::CEnglishResources resources;
        int loads = 0;
        const bool result = LoadLanguageResources(c.resourcesPresent ? present : missing, [&](const fs::path& file) {
            ++loads;
            return resources.Load(file);
        });

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(g_bEnglish.load(), c.english);
        // With Chinese the resources are never looked for.
        EXPECT_EQ(loads, c.english ? 1 : 0);
        EXPECT_EQ(resources.IsLoaded(), c.result && c.english);
        EXPECT_EQ(StringTableIsEnglish(), c.result && c.english);
        // Shows whether the English translator is installed: the Chinese source text comes back
        // unchanged when it is not.
        const QString about = QCoreApplication::translate("CAboutDlg", "关于 Tamsen");
        EXPECT_EQ(about, c.result && c.english ? QStringLiteral("About Tamsen") : QString::fromUtf8("关于 Tamsen"));
        if (c.box) EXPECT_EQ(boxes, std::vector<std::string>({c.box}));
        else EXPECT_TRUE(boxes.empty());
    }
    // Restores the shared globals so later tests start with Chinese and no recording box service.
    platform::InstallMessageBoxService(nullptr);
    SetStringTableEnglish(false);
    g_bEnglish = 0;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(LanguageResources, UnloadRestoresTheBuiltInTexts) {
    ui::CEnglishResources resources;
    ASSERT_TRUE(resources.Load(fs::path(TAMSEN_PROGRAM_DIR) / "TamsenMultiLang.qm"));
    EXPECT_EQ(QCoreApplication::translate("CAboutDlg", "确定"), QStringLiteral("OK"));
    resources.Unload();
    EXPECT_EQ(QCoreApplication::translate("CAboutDlg", "确定"), QString::fromUtf8("确定"));
}

}  // namespace
