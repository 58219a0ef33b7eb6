// A plain button that reports a right click, or the key S while it has the
// focus, to its parent (RightClicked) after taking the focus.
#pragma once

#include <QPushButton>

class CRightButton : public QPushButton {
    Q_OBJECT
public:
    explicit CRightButton(QWidget* parent = nullptr);

    void SetControlId(int id) { m_controlId = id; }
    int ControlId() const { return m_controlId; }

signals:
    // The button, its control id and kRightClickCode.
    void RightClicked(QWidget* button, int controlId, int code);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Notify();

    int m_controlId = 0;
};
