/*
 * Builds the about dialog. It has a plain-text version line, a link label that opens the address
 * in the system browser, and a picture loaded from the program folder. The picture sits beside the
 * two text lines, above a single OK button that accepts the dialog.
 */
#include "ui/AboutDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app/App.h"
#include "core/config/SystemConfig.h"

namespace ui {

namespace {

// The maker's web address behind the link.
constexpr const char* kMakerWebAddress = "https://www.zorvik.example";

// Translations are looked up under the "CAboutDlg" context.
QString Tr(const char* text) { return QCoreApplication::translate("CAboutDlg", text); }

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent), m_version(new QLabel(this)), m_link(new QLabel(this)), m_picture(new QLabel(this)) {
    setWindowTitle(Tr("关于 Tamsen"));

    m_version->setObjectName(QStringLiteral("versionLine"));  // control 1148
    // Plain text, so nothing in the version text is read as markup.
    m_version->setTextFormat(Qt::PlainText);
    m_version->setText(QStringLiteral("Tamsen, ") + QString::fromStdString(g_versionText));

    m_link->setObjectName(QStringLiteral("makerLink"));  // control 1223
    const QString address = QString::fromUtf8(kMakerWebAddress);
    m_link->setTextFormat(Qt::RichText);
    // The escaped address serves as both the link target and its visible text.
    m_link->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    m_link->setOpenExternalLinks(true);
    m_link->adjustSize();

    m_picture->setObjectName(QStringLiteral("picture"));  // control 1224
    // If the file cannot be loaded, the pixmap is null and the label shows no picture.
    m_picture->setPixmap(QPixmap(QString::fromStdString(g_appFolder + "ZorvikRes//TamsenICON.png")));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Tr("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(m_version);
    texts->addWidget(m_link);
    auto* row = new QHBoxLayout;
    row->addWidget(m_picture);
    row->addLayout(texts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

}  // namespace ui
