// Test support for the user interface: one QApplication for the test program
// (offscreen), a temporary folder, answering the message box the GUI thread
// shows, and a working folder for the program.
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

#include "platform/Ini.h"
#include "platform/Socket.h"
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

// A loopback port that is free now.
inline uint16_t FreePort() {
    platform::Socket s;
    if (platform::TcpListen(s, {platform::Ipv4Loopback(), 0}) != platform::ListenFailure::None) return 0;
    platform::Ipv4Endpoint local;
    return platform::LocalEndpoint(s, local) ? local.port : 0;
}

inline bool CanConnect(uint16_t port) {
    platform::Socket s = platform::Socket::Open(platform::Socket::Kind::Tcp);
    return platform::ConnectWithTimeout(s, {platform::Ipv4Loopback(), port}, 200).Ok();
}

// A working folder made from the runtime files, with its data folder and the
// device server on a free loopback port; and a runtime folder of its own for
// the single-instance lock.
struct WorkingFolder {
    fs::path dir;
    fs::path runtime;
    uint16_t devicePort = 0;

    static WorkingFolder Make() {
        WorkingFolder w;
        w.dir = MakeTempFolder("tamsen_run");
        fs::copy(TAMSEN_RES_DIR, w.dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directory(w.dir / "data");
        w.runtime = w.dir / "runtime";
        fs::create_directory(w.runtime);
        fs::permissions(w.runtime, fs::perms::owner_all, fs::perm_options::replace);
        w.devicePort = FreePort();
        const fs::path cfg = w.dir / "SystemCfg.ini";
        platform::IniWriteString(cfg, "PRJPARA", "PRJPATH", (w.dir / "data").string());
        platform::IniWriteString(cfg, "DEVICELISTEN", "IP", "127.0.0.1");
        platform::IniWriteString(cfg, "DEVICELISTEN", "PORT", std::to_string(w.devicePort));
        platform::IniWriteString(cfg, "ExternalCallLISTEN", "IP", "127.0.0.1");
        platform::IniWriteString(cfg, "ExternalCallLISTEN", "PORT", std::to_string(FreePort()));
        platform::IniWriteString(cfg, "REMOTECTRL", "LOCALIP", "127.0.0.1");
        platform::IniWriteString(cfg, "REMOTECTRL", "LOCALPORT", std::to_string(FreePort()));
        return w;
    }

    ~WorkingFolder() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

}  // namespace ui_test
