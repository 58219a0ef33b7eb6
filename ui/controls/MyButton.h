// The general self-drawn push or check button; a right click on it takes the
// focus and notifies the parent (RightClicked).
#pragma once

#include "ui/controls/OwnerDrawButton.h"

class CMyButton : public COwnerDrawButton {
    Q_OBJECT
public:
    explicit CMyButton(QWidget* parent = nullptr);

    // The id the button reports in its notifications.
    void SetControlId(int id) { m_controlId = id; }
    int ControlId() const { return m_controlId; }

signals:
    // A right button press: the button, its control id and kRightClickCode.
    void RightClicked(QWidget* button, int controlId, int code);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_controlId = 0;
};
