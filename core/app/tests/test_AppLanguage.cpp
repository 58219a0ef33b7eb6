// The language commands and the language choice of MessageBoxLang, with the
// message boxes recorded and answered by the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/AppLanguage.h"
#include "core/app/tests/AppTestSupport.h"
#include "platform/Ini.h"

namespace {

using namespace app_test;

// Fixture for the language commands: the working folder and the main log both point into the
// temporary folder, so the language file and the log text can be read back after each call.
class LanguageTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The trailing separator makes the working folder look as start-up leaves it; the
        // commands' Multi.lang must then land directly in m_dir, where ChoiceInFile reads it.
        g_appFolder = m_dir.string() + "/";
        g_mainLog.SetPath((m_dir / "Tamsen.vpj").string());
        // Opened so that the texts of boxes shown without a main window can be found in the log
        // afterwards.
        g_mainLog.Open();
    }

    // Any non-null pointer serves as the main window; with it set, boxes show their real text
    // instead of Err!.
    void WithMainWindow() { g_hMainWnd = &m_windowToken; }
    // Yields -1 when Multi.lang holds no bEnglish entry, as after a cancelled switch, a switch to
    // the running language or a failed write.
    int ChoiceInFile() const { return platform::IniGetInt(m_dir / "Multi.lang", "English", "bEnglish", -1); }

    int m_windowToken = 0;
};

// One case of the switch table: the starting state, the command, the scripted answer, and what
// must follow in boxes, file and restart flag.
struct SwitchCase {
    const char* name;
    uint8_t english;          // the running interface
    bool toEnglish;           // the command
    int answer;               // the user's answer to the confirmation
    bool languageFileIsDir;   // Multi.lang cannot be written
    const char* question;     // the confirmation shown, or nullptr for none
    int fileAfter;            // bEnglish in Multi.lang afterwards (-1: none)
    uint8_t restartPending;
};

TEST_F(LanguageTest, SwitchTable) {
    const char* const askEnglish = "确定切换到英文版本?\r\n如确定，请重启软件";
    const char* const askChinese = "Really change to Chinese version?\r\nIf OK, please restart the software";
    // The cases cover a switch to the language already running (no question, nothing written),
    // each direction cancelled and confirmed, and a confirmed switch whose file cannot be written.
    const SwitchCase cases[] = {
        {"English while English", 1, true, platform::IDOK, false, nullptr, -1, 0},
        {"Chinese while Chinese", 0, false, platform::IDOK, false, nullptr, -1, 0},
        {"English, cancelled", 0, true, platform::IDCANCEL, false, askEnglish, -1, 0},
        {"Chinese, cancelled", 1, false, platform::IDCANCEL, false, askChinese, -1, 0},
        {"English, confirmed", 0, true, platform::IDOK, false, askEnglish, 1, 1},
        {"Chinese, confirmed", 1, false, platform::IDOK, false, askChinese, 0, 1},
        {"English, write fails", 0, true, platform::IDOK, true, askEnglish, -1, 0},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Each case starts without a language file, so fileAfter shows only what this case wrote.
        fs::remove_all(m_dir / "Multi.lang", ec);
        // A folder in place of Multi.lang makes writing the choice fail.
        if (c.languageFileIsDir) fs::create_directory(m_dir / "Multi.lang");
        g_bEnglish = c.english;
        g_bLangChanged = 0;
        WithMainWindow();
        // Boxes accumulate across cases; only those after this count belong to the current one.
        const std::size_t before = Boxes().size();
        // An answer is queued only when a question is expected; otherwise the box service answers
        // with the default for the box type.
        if (c.question) AnswerNextBox(c.answer);

        if (c.toEnglish) SwitchToEnglish();
        else SwitchToChinese();

        const std::vector<ShownBox> all = Boxes();
        const std::vector<ShownBox> boxes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        if (!c.question) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes[0].text, c.question);
            // The caption follows the running interface, not the language being switched to.
            EXPECT_EQ(boxes[0].caption, c.toEnglish ? "提示" : "Information");
            EXPECT_EQ(boxes[0].type, platform::MB_OKCANCEL | platform::MB_ICONINFORMATION);
        }
        if (c.languageFileIsDir) {
            // The failed write is reported; nothing waits for a restart.
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_NE(boxes[1].text.find("Multi.lang"), std::string::npos);
            EXPECT_EQ(boxes[1].type, platform::MB_OK | platform::MB_ICONWARNING);
        } else {
            EXPECT_EQ(ChoiceInFile(), c.fileAfter);
            EXPECT_EQ(boxes.size(), c.question ? 1u : 0u);
        }
        // Only a confirmed switch whose choice was written leaves a restart pending: English
        // confirmed from Chinese writes bEnglish=1 and sets the flag to 1, while the failed write
        // leaves it 0.
        EXPECT_EQ(g_bLangChanged.load(), c.restartPending);
        // The running interface keeps its language.
        EXPECT_EQ(g_bEnglish.load(), c.english);
    }
}

// Without a main window each command shows Err! in place of its question, writes no file and sets
// no restart, yet the question text still reaches the main log.
TEST_F(LanguageTest, SwitchWithoutMainWindowShowsErrAndChangesNothing) {
    for (const bool toEnglish : {true, false}) {
        g_bEnglish = toEnglish ? 0 : 1;
        // The queued OK answers the Err! box, and since no file is written afterwards, that answer
        // does not count as a confirmation.
        AnswerNextBox(platform::IDOK);
        if (toEnglish) SwitchToEnglish();
        else SwitchToChinese();
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>({"Err!", "Err!"}));
    EXPECT_FALSE(fs::exists(m_dir / "Multi.lang"));
    EXPECT_EQ(g_bLangChanged.load(), 0);
    const std::string log = ReadText(m_dir / "Tamsen.vpj");
    EXPECT_NE(log.find("确定切换到英文版本?"), std::string::npos) << log;
    EXPECT_NE(log.find("Really change to Chinese version?"), std::string::npos) << log;
}

// A stored choice other than 0 or 1 still counts as English, and switching to Chinese replaces it
// with exactly 0, checked as a string.
TEST_F(LanguageTest, SwitchToChineseFromAnyNonZeroChoiceWritesZero) {
    platform::IniWriteString(m_dir / "Multi.lang", "English", "bEnglish", "2");
    g_bEnglish = 1;  // as start-up reads "2"
    WithMainWindow();
    AnswerNextBox(platform::IDOK);
    SwitchToChinese();
    EXPECT_EQ(platform::IniGetString(m_dir / "Multi.lang", "English", "bEnglish", "", 40), "0");
}

// MessageBoxLang picks the Chinese or English text by g_bEnglish, uses the message caption, passes
// the box type through and returns the button from the service.
TEST_F(LanguageTest, MessageBoxLangShowsTheInterfaceLanguageWithTheCaption) {
    WithMainWindow();
    AnswerNextBox(platform::IDNO);
    EXPECT_EQ(MessageBoxLang("请先切换回测量模式", "Please switch back to Realtime", platform::MB_YESNO),
              platform::IDNO);
    g_bEnglish = 1;
    // No answer is queued here, so the service returns the default for MB_ICONWARNING, which the
    // check expects to be IDOK.
    EXPECT_EQ(MessageBoxLang("请先切换回测量模式", "Please switch back to Realtime", platform::MB_ICONWARNING),
              platform::IDOK);
    const std::vector<ShownBox> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "请先切换回测量模式");
    EXPECT_EQ(boxes[0].caption, "Tamsen");
    EXPECT_EQ(boxes[0].type, platform::MB_YESNO);
    EXPECT_EQ(boxes[1].text, "Please switch back to Realtime");
    EXPECT_EQ(boxes[1].type, platform::MB_ICONWARNING);
}

// Without a main window the box shows Err!, the return is -1 rather than a button, and the English
// text chosen by g_bEnglish=1 goes to the main log.
TEST_F(LanguageTest, MessageBoxLangWithoutMainWindowIsErrAndMinusOne) {
    g_bEnglish = 1;
    EXPECT_EQ(MessageBoxLang("中文", "Not yet", platform::MB_YESNO), -1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>({"Err!"}));
    EXPECT_NE(ReadText(m_dir / "Tamsen.vpj").find("Not yet"), std::string::npos);
}

}  // namespace
