// Test support for the settings dialogs: one QApplication for the test program
// (offscreen), acting on the modal dialog a call shows, and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>

namespace settingsdlg_test {

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "settingsdlg_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestApp(); }
};
inline const auto* const kQtAppEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Runs `act` on the next modal widget that opens (polling the event loop that
// the modal call runs), once.
inline void WhenModalShows(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Saves a picture of the widget as <TAMSEN_SCREENSHOT_DIR>/<name>.png when
// that variable names a folder.
inline void ScreenshotIfAsked(QWidget* widget, const std::string& name) {
    const char* dir = std::getenv("TAMSEN_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    QDir().mkpath(QString::fromUtf8(dir));
    widget->grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + ".png");
}

}  // namespace settingsdlg_test
