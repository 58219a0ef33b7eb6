/*
 * Runs the record-file scan behind the load dialog. Showing the dialog starts one worker thread
 * that calls ScanRecordFile. Every progress report and the final result are posted back as queued
 * calls, so the widgets and m_scan are touched only on the dialog's thread. ScanFinished joins the
 * worker, installs the index on success and ends the dialog Accepted or Rejected. Cancel, Escape
 * and closing all reach reject, which only raises m_cancel while the worker runs and leaves the
 * closing to ScanFinished.
 */
#include "ui/replay/RvnFileLoadDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "core/app/AppLanguage.h"
#include "core/config/ParamRecords.h"
#include "core/runtime/DeviceState.h"
#include "platform/MessageBox.h"

namespace {

// The bar counts in thousandths, so lengths of any size fit its int range.
constexpr int kProgressSteps = 1000;

}  // namespace

CRvnFileLoadDlg::CRvnFileLoadDlg(std::string path, int32_t modelCode, QWidget* parent)
    : QDialog(parent), m_path(std::move(path)), m_modelCode(modelCode) {
    setWindowTitle(QStringLiteral("文件加载"));
    auto* grid = new QGridLayout(this);
    m_progress = new QProgressBar(this);
    m_percent = new QLabel(this);
    m_unusedProgress = new QProgressBar(this);
    m_unusedPercent = new QLabel(this);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    auto* unusedLabel = new QLabel(QStringLiteral("不用 文件加载:"), this);
    for (QProgressBar* bar : {m_progress, m_unusedProgress}) {
        bar->setRange(0, kProgressSteps);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setMinimumWidth(260);
    }
    for (QLabel* text : {m_percent, m_unusedPercent}) {
        text->setText(QStringLiteral("0 %"));
        text->setMinimumWidth(60);
    }
    grid->addWidget(new QLabel(QStringLiteral("文件加载:"), this), 0, 0);
    grid->addWidget(m_progress, 0, 1);
    grid->addWidget(m_percent, 0, 2);
    grid->addWidget(unusedLabel, 1, 0);
    grid->addWidget(m_unusedProgress, 1, 1);
    grid->addWidget(m_unusedPercent, 1, 2);
    grid->addWidget(m_cancelButton, 2, 2);
    for (QWidget* hidden : std::initializer_list<QWidget*>{unusedLabel, m_unusedProgress, m_unusedPercent})
        hidden->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, &CRvnFileLoadDlg::reject);
}

CRvnFileLoadDlg::~CRvnFileLoadDlg() {
    // Raising m_cancel stops the scan after its current block. The join waits for that, since the
    // worker reads m_path and m_cancel through this.
    m_cancel = true;
    if (m_worker.joinable()) m_worker.join();
}

int CRvnFileLoadDlg::ProgressValue() const { return m_progress->value(); }
QString CRvnFileLoadDlg::ProgressText() const { return m_percent->text(); }

void CRvnFileLoadDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_started keeps a second show from starting a second worker.
    if (!m_started) StartScan();
}

void CRvnFileLoadDlg::StartScan() {
    m_started = true;
    m_worker = std::thread([this] {
        ScanResult result = ScanRecordFile(m_path, m_cancel, [this](uint64_t position, uint64_t length) {
            QMetaObject::invokeMethod(this, [this, position, length] { ShowProgress(position, length); },
                                      Qt::QueuedConnection);
        });
        // Posted by the worker after its last progress call, so it is queued behind every progress
        // update.
        QMetaObject::invokeMethod(this, [this, result = std::move(result)]() mutable { ScanFinished(std::move(result)); },
                                  Qt::QueuedConnection);
    });
}

void CRvnFileLoadDlg::ShowProgress(uint64_t position, uint64_t length) {
    // Clamped to the length: position 4090 of 4096 gives 4096, so the bar shows 1000 and the text
    // "100.0 %". An empty file (length 0) counts as complete.
    const uint64_t shown = std::min<uint64_t>(position + 23, length);
    const double fraction = length ? static_cast<double>(shown) / static_cast<double>(length) : 1.0;
    m_progress->setValue(static_cast<int>(fraction * kProgressSteps));
    m_percent->setText(QString::asprintf("%0.1f %%", fraction * 100.0));
}

void CRvnFileLoadDlg::ScanFinished(ScanResult result) {
    // Posting this was the worker's last step, so the join returns as soon as the thread has
    // ended.
    if (m_worker.joinable()) m_worker.join();
    m_finished = true;
    m_scan = std::move(result);
    // The device type follows a known model named at byte 84 even when the scan then fails.
    if (!m_scan.matchedModel.empty()) g_deviceType.Set(m_scan.matchedModel);
    const ScanMessage message = ScanErrorMessage(m_scan);
    if (m_scan.error == ScanError::None) {
        InstallReplayIndex(m_scan);
        m_result = 1;
    } else if (!message.english.empty()) {
        MessageBoxLang(message.chinese, message.english, platform::MB_ICONWARNING);
    }
    // m_result is still 0 after any error or cancel, so those end as Rejected.
    done(m_result ? QDialog::Accepted : QDialog::Rejected);
}

void CRvnFileLoadDlg::reject() {
    // The dialog ends only after the worker has returned.
    if (m_started && !m_finished) {
        m_cancel = true;
        return;
    }
    QDialog::reject();
}
