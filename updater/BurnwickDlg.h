// The firmware update tool's dialog: the image path, the Open and Update
// buttons, the log box and the transfer and update bars.
//
// Opening a file stops every worker, then reads and checks the image; Update
// is enabled only while the last file opened passed every check, and the
// update sends the data checked in memory. The engine's workers report
// through IUpdateView; those calls are queued to the GUI thread.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "updater/engine/FirmwareImage.h"
#include "updater/engine/UpdateEngine.h"

class CEventLog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace updater {

// Shows a box (text, caption, platform box type) and returns the button.
using BoxFunction = std::function<int(const std::string& text, const std::string& caption, unsigned type)>;

inline constexpr const char* kBurnwickContext = "Burnwick";
inline constexpr const char* kBurnwickCaption = "Burnwick";

class CBurnwickDlg : public QDialog, private IUpdateView {
public:
    // `box` shows the tool's boxes (a QMessageBox when empty).
    CBurnwickDlg(CEventLog& log, bool english, BoxFunction box = {}, UpdateTimings timings = {},
                 QWidget* parent = nullptr);
    ~CBurnwickDlg() override;  // stops the workers first

    // The Open button after the file dialog: checks the chosen file.
    void ReadFirmwareFile(const std::string& path);
    // The Update button: asks, then starts the listener and the updater.
    void StartDeviceUpdate();

    CUpdateEngine& Engine() { return *m_engine; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* UpdateButton() const { return m_update; }
    QPlainTextEdit* LogBox() const { return m_logBox; }
    QProgressBar* TransferBar() const { return m_transferBar; }
    QProgressBar* UpdateBar() const { return m_updateBar; }

protected:
    void keyPressEvent(class QKeyEvent* event) override;

private:
    void ChooseFile();
    int Box(const char* chinese, const char* english, unsigned type);
    void RefreshUpdateButton();

    // IUpdateView, called on the workers' threads.
    void ShowMessage(const std::string& text) override;
    void SetButtonsEnabled(bool enabled) override;
    void SetTransferProgress(int percent, const std::string& text) override;
    void SetUpdateProgress(int position, int range, const std::string& text) override;
    void ShowNotice(const std::string& text) override;

    CEventLog& m_log;
    const bool m_english;
    BoxFunction m_box;
    std::string m_imagePath;
    std::optional<FirmwareImageHeader> m_header;  // of the last file whose header magic passed
    std::shared_ptr<const std::vector<uint8_t>> m_checkedData;  // set only when every check passed
    bool m_workersIdle = true;  // the updater's own button state

    QLineEdit* m_path = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_update = nullptr;
    QPlainTextEdit* m_logBox = nullptr;
    QLabel* m_transferText = nullptr;
    QLabel* m_updateText = nullptr;
    QProgressBar* m_transferBar = nullptr;
    QProgressBar* m_updateBar = nullptr;
    std::unique_ptr<CUpdateEngine> m_engine;  // last: its workers stop before the widgets go
};

}  // namespace updater
