// The values and the enabled states of the system page of the device settings
// sheet: work, power, install and sync modes, tilt angle, beam mode, roll and
// pitch stabilisation with their mounting offsets. Qt-free; the page widget
// shows it and forwards the user's input to the handlers.
#pragma once

#include <string>
#include <vector>

#include "core/config/ParamRecords.h"

namespace ui {

struct SysParaValues {
    int workMode = 0;       // DeviceMode: 0 bathymetry, 1 imaging
    int powerMode = 0;      // PowSaveMode: 0 high performance, 1 low power
    int installMode = 0;    // HeadInstallMode: 0 horizontal, 1 tilted
    int tiltAngle = 0;      // HeadTileAngle, degrees
    int beamMode = 0;       // BEAMMODE: index in the beam-mode list
    int rollStab = 0;       // ROLLSTABILIZEEN
    float rollOffset = 0;   // ROLLINSTALLANGLE, degrees
    int pitchStab = 0;      // PITCHSTABILIZEEN
    float pitchOffset = 0;  // PITCHINSTALLANGLE, degrees
    int syncMode = 0;       // BOOLSYSNOUT: 0 internal, 1 external
    int polarity = 0;       // OUTSYSNEDGE: 0 positive pulse, 1 negative pulse
    int emitBeamAngle = 0;  // 0 wide, 1 narrow, 2 alternating (shown only, never stored)

    bool operator==(const SysParaValues&) const = default;
};

struct SysParaEnables {
    bool installRadios = true;  // both install-mode radio buttons
    bool tiltRow = true;        // tilt angle label, edit and unit
    bool emitRadios = true;     // the three emit-beam-angle radio buttons
    bool beamList = true;
    bool rollCheck = true;
    bool rollRow = true;        // roll offset label, edit and unit
    bool pitchRow = true;       // pitch offset label, edit and unit
    bool polarityList = true;

    bool operator==(const SysParaEnables&) const = default;
};

class CSysParaModel {
public:
    // Takes the eleven fields of the set-up record; a choice outside its list
    // selects the list's first entry.
    void Load(const WorkParams& record);
    // Writes the eleven fields back (BATHYHEADS is the sheet's).
    void Store(WorkParams& record) const;

    // The page's first showing: the states of the work, sync and stabilisation
    // modes, and the beam-mode list for the install mode.
    void Init(bool english);

    // The control handlers.
    void SetWorkMode(int mode);
    void SetInstallMode(int mode);
    void SetRollStab(bool on);
    void SetPitchStab(bool on);
    void SetSyncMode(int mode);

    SysParaValues& Values() { return m_values; }
    const SysParaValues& Values() const { return m_values; }
    const SysParaEnables& Enables() const { return m_enables; }
    // The names the beam-mode list holds now.
    const std::vector<std::string>& BeamModeNames() const { return m_beamNames; }
    int ListInstallMode() const { return m_listInstallMode; }

    // The beam-mode names of an install mode in a language.
    static std::vector<std::string> BeamModeNamesFor(int installMode, bool english);

private:
    void SetUpImaging();
    void SetUpBathymetryControls();
    void FollowStabilisation();
    // Fills the beam-mode list for the install mode when it holds another
    // mode's names, and remembers the mode it was filled for.
    void FillBeamList(int installMode);

    SysParaValues m_values;
    SysParaEnables m_enables;
    std::vector<std::string> m_beamNames;
    int m_listInstallMode = 0;
    bool m_english = false;
};

}  // namespace ui
