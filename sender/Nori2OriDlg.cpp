/*
 * Holds the two converter dialogs. CNori2Ori shows the chosen raw file, a browse button and a
 * progress bar. It owns a CRawSplitter, which OpenInput hands each chosen path. Progress from the
 * splitter is queued onto the dialog's thread before it moves the bar, and splitter messages go to
 * ShowToolMessage. Closing by any route, or destroying the dialog, calls the splitter's Close.
 * COri2Nori only lays out unconnected fields, and its Run button rejects the dialog.
 */
#include "sender/Nori2OriDlg.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include "sender/ToolMessage.h"

namespace pingcaster {

CNori2Ori::CNori2Ori(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("nori->netori,auxori"));
    m_path = new QLineEdit(this);
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(300);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    // Keeps Enter from pressing the browse button; keyPressEvent handles Enter instead.
    browse->setAutoDefault(false);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    auto* run = new QPushButton(QStringLiteral("Run"), this);  // the split starts by itself
    // The hidden Run button is never added to the grid.
    run->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("nori :"), this), 0, 0);
    grid->addWidget(m_path, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(m_progress, 1, 0, 1, 3);
    connect(browse, &QPushButton::clicked, this, &CNori2Ori::Browse);

    CRawSplitter::Callbacks callbacks;
    // The callback may run off the GUI thread, so the widget is only touched through a queued call
    // on the dialog.
    callbacks.progress = [this](int percent) {
        QMetaObject::invokeMethod(this, [this, percent] { m_progress->setValue(percent); }, Qt::QueuedConnection);
    };
    callbacks.message = [this](const std::string& text) { ShowToolMessage(this, text); };
    m_splitter = std::make_unique<CRawSplitter>(std::move(callbacks));
}

CNori2Ori::~CNori2Ori()
{
    // Done has normally closed the splitter already; this covers a dialog destroyed without
    // closing.
    m_splitter->Close();
}

void CNori2Ori::OpenInput(const QString& path)
{
    m_path->setText(path);
    // The bar restarts at 0 for each new input before the splitter reports on it.
    m_progress->setValue(0);
    m_splitter->OpenInput(path.toStdString());
}

void CNori2Ori::Browse()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Data File(*.ndf)"));
    if (!path.isEmpty())
        OpenInput(path);
}

void CNori2Ori::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter close the dialog through accept, which reaches done and stops the splitter,
    // instead of activating a button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CNori2Ori::done(int result)
{
    // The splitter is closed before the base class hides the dialog, on accept, reject and Escape
    // alike.
    m_splitter->Close();
    QDialog::done(result);
}

COri2Nori::COri2Nori(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("netori,auxori->nori"));
    auto* grid = new QGridLayout(this);
    for (int row = 0; row < 2; ++row) {
        grid->addWidget(new QLineEdit(this), row, 0);
        grid->addWidget(new QPushButton(QStringLiteral("..."), this), row, 1);
    }
    grid->addWidget(new QProgressBar(this), 2, 0, 1, 2);
    auto* run = new QPushButton(QStringLiteral("Run"), this);
    grid->addWidget(run, 3, 1);
    // Run only rejects the dialog; the fields, browse buttons and bar are never connected.
    connect(run, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace pingcaster
