/*
 * Builds two modeless Qt dialogs, each only on its first Show and then only shown and hidden. The
 * warning box picks its label text from the kind and shares its shown and closed flags with
 * g_firmwareCheck: a user close sets the closed flag, and Show does nothing while the shown flag
 * is set. The message box shows whatever text was last set, with OK and Cancel.
 */
#include "ui/panel/ZorvikMessageBoxes.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "core/app/AppLanguage.h"
#include "ui/frame/FirmwareCheck.h"

namespace ui {

namespace {

// The warning's window: a close marks the warning closed, then hides it.
class WarnWindow : public QDialog {
public:
    explicit WarnWindow(QWidget* parent) : QDialog(parent) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // Set before the base class hides the window, so the shared flag records a close by the
        // user as well as one through Close().
        g_firmwareCheck.warnClosed.store(1);
        QDialog::closeEvent(event);
    }
};

QString WarnText(int32_t kind) {
    if (kind == kWarnVersionMissing) return QString::fromUtf8("未获取固件版本");
    if (kind == kWarnVersionTooOld) return QString::fromUtf8("固件版本低，\n\n请更新固件或使用对应的显控软件");
    return QString::fromUtf8("固件版本与显控软件版本不兼容");
}

}  // namespace

void CZorvikWarnMessageBox::Show(QWidget* parent, int kind) {
    if (!m_window) {
        m_window = new WarnWindow(parent);
        m_window->setWindowTitle(QString::fromUtf8(kCaption));
        m_window->setModal(false);
        m_label = new QLabel(m_window);
        m_label->setWordWrap(true);
        m_label->setAlignment(Qt::AlignCenter);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(48, 24, 48, 24);
        layout->addWidget(m_label);
        m_window->resize(320, 130);
    }
    // Reset first, so when the box is already shown Text() returns this text while the label keeps
    // the earlier report.
    m_text = WarnText(0);
    // Until the firmware check clears the shown flag, every report stops here, even after the user
    // closed the window.
    if (g_firmwareCheck.warnShown.load()) return;
    m_text = WarnText(kind);
    m_label->setText(m_text);
    m_window->show();
    g_firmwareCheck.warnShown.store(1);
    g_firmwareCheck.warnClosed.store(0);
}

void CZorvikWarnMessageBox::Close() {
    if (m_window && m_window->isVisible()) m_window->close();
}

void CZorvikMessageBox::Show(QWidget* parent) {
    if (!m_window) {
        m_window = new QDialog(parent);
        m_window->setWindowTitle(QStringLiteral("Tamsen"));
        m_window->setModal(false);
        m_label = new QLabel(m_window);
        m_label->setWordWrap(true);
        m_label->setMinimumSize(300, 90);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* buttons = new QDialogButtonBox(m_window);
        // The button language is read only when the window is made; a later language switch leaves
        // the labels as they are.
        const bool english = g_bEnglish.load() != 0;
        buttons->addButton(QString::fromUtf8(english ? "OK" : "确定"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QString::fromUtf8(english ? "Cancel" : "取消"), QDialogButtonBox::RejectRole);
        // Both roles only hide the modeless window; no result is read.
        QObject::connect(buttons, &QDialogButtonBox::accepted, m_window, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, m_window, &QDialog::reject);
        auto* layout = new QVBoxLayout(m_window);
        layout->addWidget(m_label);
        layout->addWidget(buttons);
    }
    m_label->setText(m_text);
    m_window->show();
}

// Function-local statics: each box is made on the first call and lives for the whole program.
CZorvikWarnMessageBox& FirmwareWarnBox() {
    static CZorvikWarnMessageBox box;
    return box;
}

CZorvikMessageBox& PanelMessageBox() {
    static CZorvikMessageBox box;
    return box;
}

}  // namespace ui
