// Two small modeless boxes that never block the user-interface thread: the
// firmware warning (the sonar's firmware does not fit this program) and a
// general message window with one text and OK/Cancel. Each exists once; its
// window is made at the first showing and afterwards only shown and hidden.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QWidget;

namespace ui {

// The firmware warning box ("信息提示", no buttons). Its shown and closed
// flags are those of the frame's firmware check (g_firmwareCheck).
class CZorvikWarnMessageBox {
public:
    static constexpr const char* kCaption = "信息提示";

    // Shows the warning of a kind (kWarnVersionMissing, kWarnVersionTooOld,
    // others the general text) unless it is showing already (a second report
    // leaves the first text on the screen). The window is made with `parent`
    // the first time.
    void Show(QWidget* parent, int kind);
    // The frame's close when a check finds the firmware compatible.
    void Close();

    // The text the box holds, and its window (null before the first Show).
    const QString& Text() const { return m_text; }
    QDialog* Window() const { return m_window; }

private:
    QString m_text;
    QDialog* m_window = nullptr;
    QLabel* m_label = nullptr;
};

// The general message window ("Tamsen", OK and Cancel hide it).
class CZorvikMessageBox {
public:
    void SetText(const QString& text) { m_text = text; }
    const QString& Text() const { return m_text; }
    // Makes the window with `parent` the first time; puts the current text in
    // and shows it.
    void Show(QWidget* parent);
    QDialog* Window() const { return m_window; }

private:
    QString m_text;
    QDialog* m_window = nullptr;
    QLabel* m_label = nullptr;
};

// The program's two boxes.
CZorvikWarnMessageBox& FirmwareWarnBox();
CZorvikMessageBox& PanelMessageBox();

}  // namespace ui
