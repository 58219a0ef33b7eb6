// The display settings dialog: which layers the sonar display shows, their
// colours, the colour map and value kind of the water-column image, how
// detections are coloured and the time zone of shown times. It reads the
// record when it opens and writes it back only on OK.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QDialog>

#include "ui/dialogs/DisplaySettingModel.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class CColorButton;

namespace ui {

class CDisPplaySetting : public QDialog {
    Q_OBJECT
public:
    // Asks for a colour starting at the given one; nullopt when cancelled.
    using ColorChooser = std::function<std::optional<QColor>(const QColor& start, QWidget* owner)>;

    CDisPplaySetting(DisplayPara& record, QWidget* parent = nullptr);

    void SetColorChooser(ColorChooser chooser) { m_chooser = std::move(chooser); }
    const CDisplaySettingModel& Model() const { return m_model; }

    void accept() override;

private:
    enum ColourSlot { kParaWord, kResult, kGate, kAutoGate, kColourSlots };

    void ReadControls();
    void WriteControls();
    void ChooseColour(ColourSlot slot);
    void RestoreDefaults();
    void OnShowAll();
    uint32_t& Colour(ColourSlot slot);

    DisplayPara& m_record;
    CDisplaySettingModel m_model;
    ColorChooser m_chooser;
    std::array<CColorButton*, kColourSlots> m_colours{};
    QComboBox* m_colourMap;
    QComboBox* m_resultType;
    QComboBox* m_displayForm;
    QComboBox* m_timeZone;
    QCheckBox* m_disAm;
    QCheckBox* m_disGrid;
    QCheckBox* m_disLogo;
    QCheckBox* m_disPara;
    QCheckBox* m_disRuler;
    QCheckBox* m_disDepth;
    QCheckBox* m_disGate;
    QCheckBox* m_disProbeView;
    QCheckBox* m_disResult;
    QCheckBox* m_disWorkInfo;
    QCheckBox* m_disAll;
};

}  // namespace ui
