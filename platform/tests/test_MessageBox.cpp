/*
 * Tests message box dispatch. ShowMessageBox uses an installed service if there is one; otherwise
 * a default answers with the box's default button. Every box is also passed to an installed log
 * sink as "[message box] caption: text". PostMessageNotice takes the same path through its own
 * notice service, and with none installed it is only logged. The hooks stay in place until
 * replaced, so each test passes nullptr to remove what it installed. CloseAnswer gives the answer
 * used when a box is closed without a choice.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

TEST(MessageBox, DefaultServiceLogsAndAnswersWithTheDefaultButton) {
    std::vector<std::string> lines;
    InstallMessageBoxLogSink([&](std::string_view line) { lines.emplace_back(line); });
    struct Case {
        unsigned type;
        int answer;
    };
    // The default answer follows the MB_DEFBUTTON bits. For example, MB_YESNOCANCEL |
    // MB_DEFBUTTON3 picks the third button, IDCANCEL. A default past the last button falls back to
    // the first.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {0xE, IDOK},  // unknown button set: treated as OK
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ShowMessageBox("设备未连接", "Tamsen", c.type), c.answer);
    }
    // One log line per box, in call order, and each line carries both caption and text, including
    // the non-ASCII text unchanged.
    ASSERT_EQ(lines.size(), std::size(cases));
    EXPECT_NE(lines[0].find("Tamsen"), std::string::npos);
    EXPECT_NE(lines[0].find("设备未连接"), std::string::npos);
    InstallMessageBoxLogSink(nullptr);
}

TEST(MessageBox, InstalledServiceIsUsedUntilRemoved) {
    std::string seenText, seenCaption;
    unsigned seenType = 0;
    InstallMessageBoxService([&](std::string_view text, std::string_view caption, unsigned type) {
        seenText = text;
        seenCaption = caption;
        seenType = type;
        return IDNO;
    });
    EXPECT_EQ(ShowMessageBox("Continue?", "Err!", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seenText, "Continue?");
    EXPECT_EQ(seenCaption, "Err!");
    EXPECT_EQ(seenType, MB_YESNO | MB_ICONQUESTION);
    // A service may itself show a box through the default (no lock is held).
    InstallMessageBoxService([](std::string_view, std::string_view, unsigned) {
        // The service removes itself before showing the inner box, so the inner call reaches the
        // default and returns IDOK for MB_OKCANCEL. That IDOK becomes the outer answer even though
        // the outer box is yes/no.
        InstallMessageBoxService(nullptr);
        return ShowMessageBox("nested", "x", MB_OKCANCEL);
    });
    EXPECT_EQ(ShowMessageBox("outer", "x", MB_YESNO), IDOK);
    // With the service gone, the default answers again: Yes, the first button of MB_YESNO.
    EXPECT_EQ(ShowMessageBox("back to default", "x", MB_YESNO), IDYES);
}

TEST(MessageBox, EveryBoxAndNoticeIsLoggedAlsoWithAServiceInstalled) {
    std::vector<std::string> lines, notices;
    InstallMessageBoxLogSink([&](std::string_view line) { lines.emplace_back(line); });
    InstallMessageBoxService([](std::string_view, std::string_view, unsigned) { return IDNO; });
    EXPECT_EQ(ShowMessageBox("Continue?", "Tamsen", MB_YESNO), IDNO);
    PostMessageNotice("buffer is full", "Tamsen");  // no notice service: logged only
    InstallMessageNoticeService([&](std::string_view text, std::string_view, unsigned) { notices.emplace_back(text); });
    PostMessageNotice("buffer is full again", "Tamsen");
    InstallMessageNoticeService(nullptr);
    InstallMessageBoxService(nullptr);
    InstallMessageBoxLogSink(nullptr);
    // The sink sees a box even when a service answers it, and notices are logged with the same
    // prefix whether or not a notice service is installed.
    EXPECT_EQ(lines, std::vector<std::string>({"[message box] Tamsen: Continue?", "[message box] Tamsen: buffer is full",
                                               "[message box] Tamsen: buffer is full again"}));
    // Only the notice posted while the notice service was installed reaches it.
    EXPECT_EQ(notices, std::vector<std::string>({"buffer is full again"}));
}

TEST(MessageBox, CloseAnswerNeverConfirmsAQuestion) {
    struct Case {
        unsigned type;
        int answer;
    };
    // Closing picks Cancel when the set has one and No for yes/no even when Yes is the default.
    // For OK alone and abort/retry/ignore, the cases shown give IDOK and IDIGNORE.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_YESNO, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
    };
    for (const Case& c : cases) EXPECT_EQ(CloseAnswer(c.type), c.answer) << c.type;
}

}  // namespace
