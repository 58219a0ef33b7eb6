/*
 * Turns a right click, or the key S while the button has the focus, into a RightClicked signal
 * sent after the button takes the focus; both events still reach the normal button handling.
 */
#include "ui/controls/RightButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/controls/RightClickNotice.h"

CRightButton::CRightButton(QWidget* parent) : QPushButton(parent) {}

void CRightButton::Notify() {
    // The focus is taken before the signal, so a receiver already finds this button focused.
    setFocus(Qt::OtherFocusReason);
    emit RightClicked(this, m_controlId, kRightClickCode);
}

void CRightButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) Notify();
    QPushButton::mousePressEvent(event);
}

void CRightButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_S) Notify();
    QPushButton::keyPressEvent(event);
}
