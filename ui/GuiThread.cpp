#include "ui/GuiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <memory>

#include <utility>

#include "platform/Pump.h"

namespace ui {

namespace {

void PumpGuiEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

ScopedGuiPump::ScopedGuiPump() { platform::InstallPumpFunction(PumpGuiEvents); }

ScopedGuiPump::~ScopedGuiPump() { platform::RemovePumpFunction(); }

void RegisterGuiWindowTarget(platform::WindowTargetId target, QObject* receiver, GuiMessageHandler handler) {
    auto shared = std::make_shared<GuiMessageHandler>(std::move(handler));
    // The receiver outlives every call of this handler (the target is
    // unregistered first); a call queued to it and not yet delivered when it
    // is destroyed is discarded with it.
    platform::RegisterWindowTarget(target, [receiver, shared](unsigned msg, std::uintptr_t w, std::intptr_t l) {
        QMetaObject::invokeMethod(receiver, [shared, msg, w, l] { (*shared)(msg, w, l); }, Qt::QueuedConnection);
    });
}

}  // namespace ui
