// The system page of the device settings sheet: how the sonar head works and
// is mounted. It shows a CSysParaModel and forwards the user's input to it.
#pragma once

#include <QWidget>

#include "ui/dialogs/SysParaModel.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ui {

class CSysParaSetting : public QWidget {
    Q_OBJECT
public:
    explicit CSysParaSetting(QWidget* parent = nullptr);

    void Load(const WorkParams& record) { m_model.Load(record); }
    void Store(WorkParams& record) const { m_model.Store(record); }

    // The first showing initialises the page; later calls do nothing.
    void EnsureInitialised();
    bool Initialised() const { return m_initialised; }

    // Reads the controls into the values. With a field that does not hold its
    // kind of number: false, after a message naming the field, with the focus
    // on it.
    bool ReadControls();

    const CSysParaModel& Model() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The handlers read the controls, change the values and show them.
    template <typename F>
    void Handle(F&& change);
    // Reads what the controls hold; an edit that holds no number keeps its value.
    void ReadChoices();
    void WriteControls();

    CSysParaModel m_model;
    bool m_initialised = false;

    QButtonGroup* m_workMode;
    QButtonGroup* m_powerMode;
    QButtonGroup* m_installMode;
    QButtonGroup* m_syncMode;
    QButtonGroup* m_emitBeamAngle;
    QLabel* m_tiltLabel;
    QLineEdit* m_tiltAngle;
    QLabel* m_tiltUnit;
    QComboBox* m_beamMode;
    QCheckBox* m_rollStab;
    QLabel* m_rollLabel;
    QLineEdit* m_rollOffset;
    QLabel* m_rollUnit;
    QCheckBox* m_pitchStab;
    QLabel* m_pitchLabel;
    QLineEdit* m_pitchOffset;
    QLabel* m_pitchUnit;
    QComboBox* m_polarity;
};

}  // namespace ui
