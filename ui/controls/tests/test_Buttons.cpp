/*
 * Tests CReplayBtn's frame choice and drawing against strips written into a temporary folder that
 * serves as the image cache's prefix, then checks behaviour shared by CMyButton, CReplayBtn and
 * CColorButton: double clicks, right-click notices, hover and check colours, and the colour
 * swatch. Drawing is checked by reading single pixels of a grabbed widget, so each strip frame
 * gets its own colour.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ui/controls/ColorButton.h"
#include "ui/controls/ImageCache.h"
#include "ui/controls/MyButton.h"
#include "ui/controls/ReplayBtn.h"
#include "ui/controls/RightButton.h"
#include "ui/controls/RightClickNotice.h"
#include "ui/controls/tests/ControlsTestSupport.h"

namespace {

using namespace controls_test;

// Frame 0 red, 1 green, 2 blue, 3 yellow, 4 magenta; blue is never expected, because no state
// chooses frame 2.
const std::vector<QColor> kFrameColours = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};

class ReplayBtnTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ui_test::MakeTempFolder("tamsen_replaybtn");
        ASSERT_FALSE(m_dir.empty());
        // The cache is destroyed before use so no picture or prefix from an earlier test is found;
        // the prefix ends with a slash because picture names follow it directly.
        CImageCache::Destroy();
        CImageCache::Instance().SetPrefix(m_dir.string() + "/");
        m_button = new CReplayBtn(&m_window);
        // A 40 by 20 button draws its frame into the 20 by 20 square at its left, so (10, 10) lies
        // in the frame and x = 30 lies outside it.
        m_button->setGeometry(0, 0, 40, 20);
        m_window.resize(60, 30);
        m_window.show();
    }
    void TearDown() override {
        CImageCache::Destroy();
        fs::remove_all(m_dir);
    }
    // The colour at the middle of the drawn square.
    QColor Shown() { return PixelAt(m_button, QPoint(10, 10)); }

    fs::path m_dir;
    QWidget m_window;
    CReplayBtn* m_button = nullptr;
};

// Pressed without the pointer over the button gives the rest frame, and disabled gives frame 4
// whatever else holds; FrameWidth drops leftover columns, so 503 gives 100 and 4 gives 0.
TEST(ReplayBtnFrames, FrameOfEachState) {
    struct Case { bool enabled, over, pressed; int frame; };
    const Case cases[] = {
        {true, false, false, 0}, {true, true, false, 1}, {true, true, true, 3},
        {true, false, true, 0},  {false, true, true, 4}, {false, false, false, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.frame, CReplayBtn::FrameFor(c.enabled, c.over, c.pressed))
            << c.enabled << c.over << c.pressed;
    EXPECT_EQ(100, CReplayBtn::FrameWidth(500));
    EXPECT_EQ(100, CReplayBtn::FrameWidth(503));
    EXPECT_EQ(0, CReplayBtn::FrameWidth(4));
}

TEST_F(ReplayBtnTest, DrawsTheFrameOfTheMouseState) {
    // The file is written with forward slashes but asked for with backslashes, and the test
    // expects the cache to find it anyway.
    WriteStrip(m_dir / "ZorvikRes/ReplayBtn/Start.png", kFrameColours, 100, 100);
    m_button->SetImageFile("ZorvikRes\\ReplayBtn\\Start.png", true);
    EXPECT_EQ(QColor(Qt::red), Shown());
    MoveTo(m_button, QPoint(5, 5));
    EXPECT_EQ(QColor(Qt::green), Shown());
    SendMouse(m_button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(QColor(Qt::yellow), Shown());
    // Dragged off while held: the rest frame.
    MoveTo(m_button, QPoint(100, 5), Qt::LeftButton);
    EXPECT_EQ(QColor(Qt::red), Shown());
    // Coming back over the button with the left button still held shows the pressed frame again.
    MoveTo(m_button, QPoint(5, 5), Qt::LeftButton);
    EXPECT_EQ(QColor(Qt::yellow), Shown());
    SendMouse(m_button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    // Released over the button: pointer over and not pressed, frame 1.
    EXPECT_EQ(QColor(Qt::green), Shown());
    // Disabled: frame 4 even under the pointer.
    m_button->setEnabled(false);
    MoveTo(m_button, QPoint(6, 6));
    EXPECT_EQ(QColor(Qt::magenta), Shown());
    // Only the square of the button's height is drawn; the rest is button face.
    EXPECT_EQ(m_button->palette().color(QPalette::Button), PixelAt(m_button, QPoint(30, 10)));
}

TEST_F(ReplayBtnTest, ColumnsPastTheFifthFrameAreNeverShown) {
    // The strip is 503 wide, so frames are 100 wide and frame 4 spans columns 400 to 499; the
    // three black columns after it must never appear anywhere across the 20-pixel square.
    WriteStrip(m_dir / "odd.png", kFrameColours, 100, 20, 3);
    m_button->SetImageFile("odd.png", true);
    m_button->setEnabled(false);
    const QImage drawn = m_button->grab().toImage();
    for (int x = 0; x < 20; ++x) EXPECT_EQ(QColor(Qt::magenta), drawn.pixelColor(x, 10)) << x;
}

TEST_F(ReplayBtnTest, MissingPictureDrawsOnlyTheButtonFace) {
    // No file exists under this name, so only the button face may appear at the corners and the
    // middle.
    m_button->SetImageFile("ZorvikRes\\ReplayBtn\\Missing.png", true);
    const QColor face = m_button->palette().color(QPalette::Button);
    const QImage drawn = m_button->grab().toImage();
    for (QPoint at : {QPoint(0, 0), QPoint(10, 10), QPoint(39, 19)}) EXPECT_EQ(face, drawn.pixelColor(at));
}

TEST_F(ReplayBtnTest, SwitchingStripsShowsTheNewPicture) {
    WriteStrip(m_dir / "Start.png", {Qt::red, Qt::red, Qt::red, Qt::red, Qt::red}, 10, 10);
    WriteStrip(m_dir / "Pause.png", {Qt::blue, Qt::blue, Qt::blue, Qt::blue, Qt::blue}, 10, 10);
    m_button->SetImageFile("Start.png", true);
    EXPECT_EQ(QColor(Qt::red), Shown());
    m_button->SetImageFile("Pause.png", true);
    // ImageFile returns the name exactly as it was passed to SetImageFile.
    EXPECT_EQ("Pause.png", m_button->ImageFile());
    EXPECT_EQ(QColor(Qt::blue), Shown());
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.resize(200, 100);
        m_window.show();
    }
    QWidget m_window;
};

// A press and release followed by a double click and release must give two clicked signals for
// each of the three button classes.
TEST_F(ButtonTest, DoubleClickCountsAsAPress) {
    CMyButton my(&m_window);
    CReplayBtn replay(&m_window);
    CColorButton colour(&m_window);
    for (QPushButton* button : std::initializer_list<QPushButton*>{&my, &replay, &colour}) {
        button->setGeometry(0, 0, 40, 20);
        QSignalSpy clicked(button, &QPushButton::clicked);
        SendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
        SendMouse(button, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(2, clicked.count());
    }
}

TEST_F(ButtonTest, RightClickTakesFocusAndNotifies) {
    CMyButton my(&m_window);
    CRightButton right(&m_window);
    my.SetControlId(1011);
    right.SetControlId(1012);
    my.setGeometry(0, 0, 40, 20);
    right.setGeometry(50, 0, 40, 20);
    my.show();
    right.show();
    QSignalSpy mySpy(&my, &CMyButton::RightClicked);
    QSignalSpy rightSpy(&right, &CRightButton::RightClicked);

    SendMouse(&my, QEvent::MouseButtonPress, QPoint(3, 3), Qt::RightButton, Qt::RightButton);
    ASSERT_EQ(1, mySpy.count());
    EXPECT_EQ(&my, mySpy[0][0].value<QWidget*>());
    EXPECT_EQ(1011, mySpy[0][1].toInt());
    EXPECT_EQ(kRightClickCode, mySpy[0][2].toInt());
    // The right click moved the focus onto the notifying button.
    EXPECT_EQ(&my, m_window.focusWidget());

    SendMouse(&right, QEvent::MouseButtonPress, QPoint(3, 3), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(&right, m_window.focusWidget());
    // The focus goes back to the other button first, so the focus check after the key S shows that
    // the key took it again.
    my.setFocus();
    QTest::keyClick(&right, Qt::Key_S);
    QTest::keyClick(&right, Qt::Key_A);
    // One notice came from the right click and one from S; the key A added none.
    ASSERT_EQ(2, rightSpy.count());
    EXPECT_EQ(1012, rightSpy[1][1].toInt());
    EXPECT_EQ(kRightClickCode, rightSpy[1][2].toInt());
    EXPECT_EQ(&right, m_window.focusWidget());
    // A left click is no right-click notification.
    SendMouse(&my, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    SendMouse(&my, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(1, mySpy.count());
}

TEST_F(ButtonTest, BackgroundFollowsHoverAndCheckValue) {
    CMyButton button(&m_window);
    button.setGeometry(0, 0, 60, 24);
    button.show();
    // Rest, hover and focus colours get distinct values so the inner pixel shows which background
    // is drawn; (30, 12) is the middle of the 60 by 24 button.
    button.SetColour(COwnerDrawButton::BackRest, Qt::darkGreen);
    button.SetColour(COwnerDrawButton::BackHover, Qt::darkBlue);
    button.SetColour(COwnerDrawButton::BackFocus, Qt::darkRed);
    const QPoint inner(30, 12);
    EXPECT_EQ(QColor(Qt::darkGreen), PixelAt(&button, inner));
    MoveTo(&button, QPoint(10, 10));
    EXPECT_TRUE(button.MouseOver());
    EXPECT_EQ(QColor(Qt::darkBlue), PixelAt(&button, inner));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.MouseOver());
    EXPECT_EQ(QColor(Qt::darkGreen), PixelAt(&button, inner));

    // A check box toggles on each click and draws pressed while checked.
    button.SetCheckBox(true);
    for (int expected : {1, 0, 1}) {
        SendMouse(&button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        SendMouse(&button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(expected, button.GetCheck());
    }
    QApplication::sendEvent(&button, &leave);
    // With the check at 1 and the pointer gone, the background keeps the hover colour.
    EXPECT_EQ(QColor(Qt::darkBlue), PixelAt(&button, inner));
    button.SetCheck(0);
    button.clearFocus();
    // With the check cleared and the focus removed, the background is back to the rest colour.
    EXPECT_EQ(QColor(Qt::darkGreen), PixelAt(&button, inner));
}

// Even with the pointer over it, the swatch colour covers every corner and the middle, with no
// border or hover colour.
TEST_F(ButtonTest, ColourSwatchFillsTheWholeButton) {
    CColorButton swatch(&m_window);
    swatch.setGeometry(0, 0, 30, 16);
    swatch.SetSwatchColour(QColor(10, 200, 30));
    EXPECT_EQ(QColor(10, 200, 30), swatch.SwatchColour());
    MoveTo(&swatch, QPoint(4, 4));
    const QImage drawn = swatch.grab().toImage();
    for (QPoint at : {QPoint(0, 0), QPoint(15, 8), QPoint(29, 15)})
        EXPECT_EQ(QColor(10, 200, 30), drawn.pixelColor(at)) << at.x() << "," << at.y();
}

}  // namespace
