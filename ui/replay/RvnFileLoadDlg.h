// The record-file load dialog: scans the chosen recording on a worker thread
// with a progress bar and a Cancel button, and on success replaces the replay
// index, the record count and the device model name. Cancel only asks the
// worker to stop; the dialog closes once the worker has returned.
#pragma once

#include <QDialog>

#include <atomic>
#include <string>
#include <thread>

#include "ui/replay/engine/RecordFileScan.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CRvnFileLoadDlg : public QDialog {
    Q_OBJECT
public:
    CRvnFileLoadDlg(std::string path, int32_t modelCode, QWidget* parent = nullptr);
    ~CRvnFileLoadDlg() override;

    // 1 when the file was indexed, else 0; read after the dialog has closed.
    int Result() const { return m_result; }
    const ScanResult& Scan() const { return m_scan; }
    int ProgressValue() const;
    QString ProgressText() const;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartScan();
    void ShowProgress(uint64_t position, uint64_t length);
    void ScanFinished(ScanResult result);

    std::string m_path;
    int32_t m_modelCode = 0;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
    bool m_started = false;
    bool m_finished = false;
    int m_result = 0;
    ScanResult m_scan;
    QProgressBar* m_progress = nullptr;
    QLabel* m_percent = nullptr;
    QProgressBar* m_unusedProgress = nullptr;
    QLabel* m_unusedPercent = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
