#include "ui/MainFrameStandIn.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include "core/app/App.h"
#include "core/app/AppLanguage.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/app/WindowTargets.h"
#include "ui/GuiThread.h"
#include "ui/QtMessageBox.h"

namespace ui {

void SaveRealTimeAndSetupParameters() {
    WriteParamFileSections({"RealTimePara", "SetedPara"});
}

CMainFrameStandIn::CMainFrameStandIn() {
    setWindowTitle(QString::fromUtf8(kProductWord));
    resize(1024, 768);
    RegisterGuiWindowTarget(kMainWnd, this, [this](unsigned msg, std::uintptr_t w, std::intptr_t l) {
        OnWindowMessage(msg, w, l);
    });
}

CMainFrameStandIn::~CMainFrameStandIn() {
    platform::UnregisterWindowTarget(kMainWnd);
    const void* self = static_cast<QWidget*>(this);
    g_hMainWnd.compare_exchange_strong(self, nullptr);
}

void CMainFrameStandIn::OnWindowMessage(unsigned msg, std::uintptr_t, std::intptr_t) {
    if (msg == WM_SAVE_AND_CLOSE || msg == WM_REMOTE_QUIT) close();
}

void CMainFrameStandIn::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->ignore();
        return;
    }
    // A close during start-up ends the open box; start-up stops at its next
    // step and its caller then closes the program through here.
    CTamsenApp* app = TheApp();
    if (app && app->StartingUp()) {
        event->ignore();
        app->RequestClose();
        EndBoxesForClose();
        return;
    }
    m_closing = true;
    // No box waits for a click any more, so no worker stopped below can hang
    // on one.
    EndBoxesForClose();
    SaveRealTimeAndSetupParameters();
    ShutdownAcquisition();
    event->accept();
    // Queued, so that a close that happens before the main event loop runs
    // still ends it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace ui
