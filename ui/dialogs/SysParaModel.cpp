/*
 * Keeps the system page's values and enabled states together, so each handler changes both at
 * once. Load takes the record's fields and checks the list choices against their list sizes. Init
 * then derives the enabled states and the beam-mode list from the loaded modes. Store writes back
 * the same eleven fields. emitBeamAngle is never taken from the record and never written to it.
 */
#include "ui/dialogs/SysParaModel.h"

#include <array>

#include "ui/dialogs/ListChoice.h"

namespace ui {

namespace {

// One beam-mode name in each interface language.
struct BeamModeName {
    const char* chinese;
    const char* english;
};

// The lists below refer to these entries by their position.
constexpr std::array<BeamModeName, 6> kBeamModeNames = {{
    {"等距模式", "Equi-Distant"},
    {"等角模式", "Equi-Angle"},
    {"倾斜等角模式", "Tile Equi-Angle"},
    {"倾斜15倍覆盖", "15 times coverage"},
    {"倾斜20倍覆盖", "20 times coverage"},
    {"倾斜25倍覆盖", "25 times coverage"},
}};

// The names (by their place in kBeamModeNames) of the list of each install mode.
constexpr std::array<int, 2> kHorizontalList = {0, 1};
// The tilted list shows the three coverage modes first. A beamMode of 0 with tilted install is
// therefore entry 3, "15 times coverage".
constexpr std::array<int, 4> kTiltedList = {3, 4, 5, 2};

// Any install mode other than 1 uses the horizontal list. Mode 1 gives 4 entries and anything else
// gives 2.
int BeamListSize(int installMode) {
    return installMode == 1 ? static_cast<int>(kTiltedList.size()) : static_cast<int>(kHorizontalList.size());
}

}  // namespace

// Builds a fresh vector in the list's order, taking the English or the Chinese column of each
// entry.
std::vector<std::string> CSysParaModel::BeamModeNamesFor(int installMode, bool english) {
    std::vector<std::string> names;
    auto add = [&](int i) { names.emplace_back(english ? kBeamModeNames[i].english : kBeamModeNames[i].chinese); };
    if (installMode == 1) {
        for (int i : kTiltedList) add(i);
    } else {
        for (int i : kHorizontalList) add(i);
    }
    return names;
}

// The install mode is checked first because it sets the beam list's size. For example, BEAMMODE 3
// is kept for tilted install (4 entries) but lies outside the horizontal list's 2. The angles and
// offsets are copied without checks, and emitBeamAngle keeps the model's current value.
void CSysParaModel::Load(const WorkParams& r) {
    SysParaValues v;
    v.workMode = ChoiceInList(r.DeviceMode, 2);
    v.powerMode = ChoiceInList(r.PowSaveMode, 2);
    v.installMode = ChoiceInList(r.HeadInstallMode, 2);
    v.tiltAngle = r.HeadTileAngle;
    v.beamMode = ChoiceInList(r.BEAMMODE, BeamListSize(v.installMode));
    v.rollStab = ChoiceInList(r.ROLLSTABILIZEEN, 2);
    v.rollOffset = r.ROLLINSTALLANGLE;
    v.pitchStab = ChoiceInList(r.PITCHSTABILIZEEN, 2);
    v.pitchOffset = r.PITCHINSTALLANGLE;
    v.syncMode = ChoiceInList(r.BOOLSYSNOUT, 2);
    v.polarity = ChoiceInList(r.OUTSYSNEDGE, 2);
    v.emitBeamAngle = m_values.emitBeamAngle;
    m_values = v;
}

// BATHYHEADS and emitBeamAngle are left alone.
void CSysParaModel::Store(WorkParams& r) const {
    r.DeviceMode = m_values.workMode;
    r.PowSaveMode = m_values.powerMode;
    r.HeadInstallMode = m_values.installMode;
    r.HeadTileAngle = m_values.tiltAngle;
    r.BEAMMODE = m_values.beamMode;
    r.ROLLSTABILIZEEN = m_values.rollStab;
    r.ROLLINSTALLANGLE = m_values.rollOffset;
    r.PITCHSTABILIZEEN = m_values.pitchStab;
    r.PITCHINSTALLANGLE = m_values.pitchOffset;
    r.BOOLSYSNOUT = m_values.syncMode;
    r.OUTSYSNEDGE = m_values.polarity;
}

// m_english is kept for later list refills. The bathymetry branch matches SetUpBathymetryControls,
// except that the tilt row follows the loaded install mode instead of being turned off. The sync,
// stabilisation and list steps come after the work-mode setup, so their states win.
void CSysParaModel::Init(bool english) {
    m_english = english;
    if (m_values.workMode == 1) {
        SetUpImaging();
    } else {
        m_enables.tiltRow = m_values.installMode == 1;
        m_enables.beamList = true;
        m_enables.rollCheck = true;
        m_enables.installRadios = true;
        m_values.emitBeamAngle = 1;
        m_enables.emitRadios = false;
    }
    SetSyncMode(m_values.syncMode);
    FollowStabilisation();
    FillBeamList(m_values.installMode);
}

// Imaging forces horizontal install, beam mode 1 and roll stabilisation off, and disables the
// install, beam and roll controls. The roll offset is not cleared.
void CSysParaModel::SetUpImaging() {
    m_enables.installRadios = false;
    m_values.installMode = 0;
    m_enables.tiltRow = false;
    m_enables.emitRadios = true;
    m_enables.beamList = false;
    m_enables.rollCheck = false;
    m_values.beamMode = 1;
    m_values.rollStab = 0;
    m_enables.rollRow = false;
}

// Used after the caller has reset install to horizontal, so the tilt row is always off here.
void CSysParaModel::SetUpBathymetryControls() {
    m_enables.tiltRow = false;
    m_enables.beamList = true;
    m_enables.rollCheck = true;
    m_enables.installRadios = true;
    m_values.emitBeamAngle = 1;
    m_enables.emitRadios = false;
}

// A row is enabled only when its flag is exactly 1.
void CSysParaModel::FollowStabilisation() {
    m_enables.rollRow = m_values.rollStab == 1;
    m_enables.pitchRow = m_values.pitchStab == 1;
}

// Always rebuilds the names; callers compare m_listInstallMode first to skip needless refills.
void CSysParaModel::FillBeamList(int installMode) {
    m_listInstallMode = installMode;
    m_beamNames = BeamModeNamesFor(installMode, m_english);
}

// Example: leaving tilted bathymetry for imaging refills the list with the two horizontal names,
// and beamMode 1 selects "Equi-Angle". Going back to bathymetry resets install and beam mode to 0
// and the emit angle to 1.
void CSysParaModel::SetWorkMode(int mode) {
    m_values.workMode = mode;
    if (mode == 1) {
        SetUpImaging();
        m_values.emitBeamAngle = 0;
    } else {
        m_values.installMode = 0;
        m_values.beamMode = 0;
        SetUpBathymetryControls();
    }
    // The list shows the horizontal names in both modes.
    if (m_listInstallMode != 0) FillBeamList(0);
}

// beamMode is reset only when the list changes, because the old index would then name an entry of
// the other list. Clicking the install mode already shown keeps it.
void CSysParaModel::SetInstallMode(int mode) {
    m_values.installMode = mode;
    m_enables.tiltRow = mode == 1;
    if (mode != 1) m_values.tiltAngle = 0;
    if (m_listInstallMode != mode) {
        FillBeamList(mode);
        m_values.beamMode = 0;
    }
}

// Turning stabilisation off also clears the offset. The row's enabled state then follows the new
// flag.
void CSysParaModel::SetRollStab(bool on) {
    m_values.rollStab = on ? 1 : 0;
    if (!on) m_values.rollOffset = 0;
    FollowStabilisation();
}

void CSysParaModel::SetPitchStab(bool on) {
    m_values.pitchStab = on ? 1 : 0;
    if (!on) m_values.pitchOffset = 0;
    FollowStabilisation();
}

// Internal sync forces positive polarity and disables the polarity list.
void CSysParaModel::SetSyncMode(int mode) {
    m_values.syncMode = mode;
    if (mode == 0) m_values.polarity = 0;
    m_enables.polarityList = mode != 0;
}

}  // namespace ui
