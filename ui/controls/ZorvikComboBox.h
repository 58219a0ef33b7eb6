// A drop-down list that ignores the mouse wheel, so turning the wheel over a
// settings page never changes a selection.
#pragma once

#include <QComboBox>

class CZorvikComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CZorvikComboBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
