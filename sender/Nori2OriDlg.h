// The splitter dialog: choose a raw file and its three payload streams are
// written beside it (".sonarOri", ".auxOri", ".cmdOri"); a progress bar
// follows the split. COri2Nori is the reverse direction's empty dialog.
#pragma once

#include <QDialog>

#include <memory>

#include "sender/engine/RawSplitter.h"

class QLineEdit;
class QProgressBar;

namespace pingcaster {

class CNori2Ori : public QDialog {
    Q_OBJECT
public:
    explicit CNori2Ori(QWidget* parent = nullptr);
    ~CNori2Ori() override;

    void OpenInput(const QString& path);
    CRawSplitter& Splitter() { return *m_splitter; }
    // Enter and Cancel both close the dialog and stop the worker.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Browse();

    std::unique_ptr<CRawSplitter> m_splitter;
    QLineEdit* m_path = nullptr;          // 1000
    QProgressBar* m_progress = nullptr;   // 1016
};

class COri2Nori : public QDialog {
    Q_OBJECT
public:
    explicit COri2Nori(QWidget* parent = nullptr);
};

}  // namespace pingcaster
