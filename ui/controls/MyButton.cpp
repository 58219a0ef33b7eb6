/*
 * Focus-taking press handling for the general self-drawn button. Left and right presses take the
 * keyboard focus, and a right press also emits RightClicked before the base press handling runs.
 */
#include "ui/controls/MyButton.h"

#include <QMouseEvent>

#include "ui/controls/RightClickNotice.h"

CMyButton::CMyButton(QWidget* parent) : COwnerDrawButton(parent) {}

void CMyButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        emit RightClicked(this, m_controlId, kRightClickCode);
    } else if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
    }
    // Every press, right presses included, still reaches the base button's handling.
    COwnerDrawButton::mousePressEvent(event);
}
