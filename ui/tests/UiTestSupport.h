// Test support for the user interface: one QApplication for the test program
// (offscreen), a temporary folder, and answering the message box the GUI
// thread shows.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/tests/TestFiles.h"

namespace ui_test {

namespace fs = std::filesystem;

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "tamsen_ui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The application exists before any test fixture (and its widgets) is built.
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestApp(); }
};

inline ::testing::Environment* const g_qtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

using test_files::ReadText;
using test_files::WriteText;

inline fs::path MakeTempFolder(const char* prefix) {
    std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// What the test saw of a message box.
struct SeenBox {
    QString text;
    QString caption;
    Qt::TextFormat format = Qt::AutoText;
    bool onGuiThread = false;
    QStringList buttons;
    QString defaultButton;
};

// Runs the GUI thread's events until `done` holds (at most `timeoutMs`).
// Meanwhile the first message box that becomes modal is recorded into `seen`
// and answered by clicking its button `answer`.
inline bool RunUntil(const std::function<bool()>& done, SeenBox& seen, QMessageBox::StandardButton answer,
                     int timeoutMs = 5000) {
    bool answered = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || answered) return;
        answered = true;
        seen.text = box->text();
        seen.caption = box->windowTitle();
        seen.format = box->textFormat();
        seen.onGuiThread = box->thread() == QCoreApplication::instance()->thread() &&
                           QThread::currentThread() == QCoreApplication::instance()->thread();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
        if (QAbstractButton* b = box->button(answer)) b->click();
    });
    timer.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace ui_test
