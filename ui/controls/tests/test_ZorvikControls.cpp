/*
 * Tests the wheel-proof combo box, the StepRangeScroll table, the tool bar's range scroll bar and
 * the transparent picture. The range tests register a recorder for kViewWnd, reset the work
 * parameters and display settings, then check the range level, DepthScaleRange and the posted
 * view-adjust messages.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWheelEvent>

#include <mutex>
#include <utility>
#include <vector>

#include "core/app/WindowTargets.h"
#include "core/config/DisplaySettings.h"
#include "core/config/ParamRecords.h"
#include "core/config/ParamTables.h"
#include "ui/controls/TransparentPic.h"
#include "ui/controls/ZorvikComboBox.h"
#include "display/ZorvikToolBar.h"
#include "ui/controls/tests/ControlsTestSupport.h"

namespace {

using namespace controls_test;

TEST(ZorvikComboBox, WheelChangesNothing) {
    CZorvikComboBox combo;
    combo.addItems({"a", "b", "c"});
    combo.setCurrentIndex(1);
    combo.show();
    // Wheel steps up, down and three notches at once must each be accepted and leave the selection
    // at index 1.
    for (int delta : {120, -120, 360}) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(combo.mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&combo, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        EXPECT_EQ(1, combo.currentIndex());
    }
}

// Line and page codes move the position within 0 to max, e.g. PageUp from 1 gives 0 and PageDown
// from 4 gives 5, and are applied even when clamped in place; ThumbPosition takes the thumb and
// applies it, ThumbTrack takes the thumb without applying it, and any other code keeps the
// position unapplied.
TEST(RangeScrollSteps, EachCodeMovesThePositionWithinTheRange) {
    struct Case { RangeScrollCode code; int position, thumb, max; RangeScrollStep expected; };
    const Case cases[] = {
        {RangeScrollCode::LineUp, 0, 0, 5, {0, true}},       {RangeScrollCode::LineUp, 3, 0, 5, {2, true}},
        {RangeScrollCode::PageUp, 1, 0, 5, {0, true}},       {RangeScrollCode::LineDown, 5, 0, 5, {5, true}},
        {RangeScrollCode::LineDown, 2, 0, 5, {3, true}},     {RangeScrollCode::PageDown, 4, 0, 5, {5, true}},
        {RangeScrollCode::ThumbPosition, 1, 4, 5, {4, true}}, {RangeScrollCode::ThumbTrack, 1, 4, 5, {4, false}},
        {RangeScrollCode::Other, 2, 4, 5, {2, false}},
    };
    for (const Case& c : cases) {
        const RangeScrollStep step = StepRangeScroll(c.code, c.position, c.thumb, c.max);
        EXPECT_EQ(c.expected.position, step.position) << static_cast<int>(c.code) << " at " << c.position;
        EXPECT_EQ(c.expected.apply, step.apply) << static_cast<int>(c.code) << " at " << c.position;
    }
}

class RangeToolBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_workParams.Set(WorkParams{});
        g_displayPara = DisplayPara{};
        // Messages for kViewWnd are recorded under a lock, since a post may arrive from another
        // thread.
        platform::RegisterWindowTarget(kViewWnd, [this](unsigned msg, std::uintptr_t w, std::intptr_t l) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_posts.push_back({msg, w, l});
        });
        m_scroll = m_toolBar.AddRangeScrollBar();
        // The bar covers range levels 0 to 5 and starts at 0.
        m_scroll->setRange(0, 5);
        m_scroll->setValue(0);
        m_toolBar.show();
    }
    void TearDown() override {
        platform::UnregisterWindowTarget(kViewWnd);
        g_workParams.Set(WorkParams{});
    }
    std::size_t Posts() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_posts.size();
    }
    int Level() { return g_workParams.Get().maxRange; }

    struct Post { unsigned msg; std::uintptr_t w; std::intptr_t l; };
    std::mutex m_lock;
    std::vector<Post> m_posts;
    CZorvikToolBar m_toolBar;
    QScrollBar* m_scroll = nullptr;
};

TEST_F(RangeToolBarTest, StepsChangeTheRangeLevelAndAskTheViewToAdjust) {
    m_scroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // A step down at level 0 leaves the value at 0 and posts nothing.
    EXPECT_EQ(0, m_scroll->value());
    EXPECT_EQ(0u, Posts());

    m_scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(1, m_scroll->value());
    EXPECT_EQ(1, Level());
    // Level 1 stores the range looked up for level 1 in DepthScaleRange and posts one
    // WM_VIEW_ADJUST with 2 and 0.
    EXPECT_EQ(static_cast<uint32_t>(g_mapRangeLevel2Range.Lookup(1)), g_displayPara.DepthScaleRange);
    ASSERT_EQ(1u, Posts());
    EXPECT_EQ(WM_VIEW_ADJUST, m_posts[0].msg);
    EXPECT_EQ(2u, m_posts[0].w);
    EXPECT_EQ(0, m_posts[0].l);

    // Six page steps from level 1 reach 5 after four steps; the last two find the bar at its top.
    for (int i = 0; i < 6; ++i) m_scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(5, m_scroll->value());
    EXPECT_EQ(5, Level());
    EXPECT_EQ(5u, Posts());  // levels 2..5; the steps at the top post nothing
    EXPECT_EQ(static_cast<uint32_t>(g_mapRangeLevel2Range.Lookup(5)), g_displayPara.DepthScaleRange);
}

TEST_F(RangeToolBarTest, DraggingTheThumbAppliesOnlyOnRelease) {
    m_scroll->setSliderDown(true);
    m_scroll->setSliderPosition(3);
    m_scroll->setSliderPosition(4);
    // While the thumb is held, moving it changes neither the level nor the posts.
    EXPECT_EQ(0, Level());
    EXPECT_EQ(0u, Posts());
    m_scroll->setSliderDown(false);
    // The release applies the last position, 4, and posts once.
    EXPECT_EQ(4, Level());
    EXPECT_EQ(1u, Posts());
    // Releasing at the current level changes nothing.
    m_scroll->setSliderDown(true);
    m_scroll->setSliderDown(false);
    EXPECT_EQ(1u, Posts());
}

// A 2 by 1 picture of a red and a blue pixel is stretched over 40 by 20, so the left half is red
// and the right half blue; (50, 30) lies outside the picture and shows the parent's green.
TEST(TransparentPic, DrawsThePictureStretchedAndNothingWithoutOne) {
    const fs::path dir = ui_test::MakeTempFolder("tamsen_pic");
    WriteStrip(dir / "logo.png", {Qt::red, Qt::blue}, 1, 1);
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::green);
    parent.setPalette(pal);
    parent.resize(60, 40);
    CTransparentPic pic(&parent);
    pic.setGeometry(0, 0, 40, 20);
    parent.show();
    pic.SetImage(QString::fromStdString((dir / "logo.png").string()));
    QImage drawn = parent.grab().toImage();
    EXPECT_EQ(QColor(Qt::red), drawn.pixelColor(5, 10));
    EXPECT_EQ(QColor(Qt::blue), drawn.pixelColor(35, 10));
    EXPECT_EQ(QColor(Qt::green), drawn.pixelColor(50, 30));
    pic.SetImage(QString::fromStdString((dir / "gone.png").string()));
    drawn = parent.grab().toImage();
    // After switching to a missing file nothing is drawn and the parent's green shows inside the
    // control.
    EXPECT_EQ(QColor(Qt::green), drawn.pixelColor(5, 10));
    fs::remove_all(dir);
}

}  // namespace
