// The main frame's distance-measurement command switches the main view's
// measurement on and off and shows its state as the button's tick.
#include <gtest/gtest.h>

#include <QAction>

#include "display/TamsenView.h"
#include "ui/Commands.h"
#include "ui/TamsenUi.h"
#include "ui/frame/MainFrame.h"
#include "ui/tests/UiTestSupport.h"

namespace {

TEST(FrameMeasure, TheCommandTogglesTheViewsMeasurement) {
    display::g_measureMode = 0;
    auto app = std::make_unique<ui::CTamsenUi>();
    ASSERT_TRUE(app->CreateMainWindow(true));
    QAction* measure = app->MainWindow()->Action(ui::ID_DISTANCE_MEASURE);
    ASSERT_NE(nullptr, measure);
    app->MainWindow()->UpdateCommandStates();
    ASSERT_TRUE(measure->isEnabled());
    EXPECT_FALSE(measure->isChecked());
    measure->trigger();
    EXPECT_EQ(1, display::g_measureMode);
    EXPECT_TRUE(measure->isChecked());
    measure->trigger();
    EXPECT_EQ(0, display::g_measureMode);
    EXPECT_FALSE(measure->isChecked());
}

}  // namespace
