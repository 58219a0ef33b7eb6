// The values and states of the port page of the device settings sheet: the
// 27 list positions of the auxiliary port record (configuration set, 1PPS
// source and polarity, and port, baud rate, flow control and sentence format
// of six sensors), the two fixed presets and the custom set that is saved to
// and imported from configuration-set files ("*.cfs"). Qt-free.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config/ParamRecords.h"

namespace ui {

// The lists of the page, one per kind of value.
enum class PortList {
    ConfigSet,
    PpsSrc,
    Polarity,
    TimePort,
    AttPort,   // attitude and heading
    RtkPort,
    SvsPort,
    Baud,
    Flow,
    TimeProtocol,
    GnssProtocol,
    AttProtocol,
    GyroProtocol,
    SvsProtocol,
    None,      // the differential row has no protocol list: its value is carried through
};

// The 27 values by their place in the record: configSet, ppsSrc,
// ppsSignalPolarity, then per row (time, position, differential, attitude,
// heading, sound speed) port, protocol, flow control, baud rate.
inline constexpr int kPortValueCount = 27;
using PortValues = std::array<int, kPortValueCount>;

struct PortField {
    const char* key;  // the key of the record and of a configuration-set file
    PortList list;
};

// The fields in record order.
const std::array<PortField, kPortValueCount>& PortFields();
// The places (in record order) in the order a configuration-set file holds them.
const std::array<int, kPortValueCount>& PortFileOrder();

// The entries of a list in a language; empty for PortList::None.
std::vector<std::string> PortListEntries(PortList list, bool english);

PortValues PortValuesFromRecord(const PortPara& record);
void PortValuesToRecord(const PortValues& values, PortPara& record);

// Configuration-set files: section "PortPara", each value "%d". Reading takes
// the leading integer of each value; a missing key gives position 0 (2, COM2,
// for the sound-speed port), and a value outside its list the first entry.
// Writing keeps the rest of an existing file. False when the file cannot be
// read (reading then gives the defaults) or written.
bool ReadConfigSetFile(const std::filesystem::path& file, PortValues& values);
bool WriteConfigSetFile(const std::filesystem::path& file, const PortValues& values);

class CPortSettingModel {
public:
    // The caller's 27 list positions; the page takes them at its first showing.
    void Load(const PortPara& positions) { m_copy = PortValuesFromRecord(positions); m_values = m_copy; }
    // The values now shown (the copy the caller gave when the page was never
    // initialised).
    void Store(PortPara& positions) const { PortValuesToRecord(m_initialised ? m_values : m_copy, positions); }

    // The page's first showing: the stored values, each outside its list at
    // its first entry, then the stored set's preset (or the custom state).
    void Init(bool english);
    bool Initialised() const { return m_initialised; }

    // The handlers.
    void SelectConfigSet(int set);
    void SetPpsSrc(int src);
    // Import and save of a configuration-set file.
    void Import(const std::filesystem::path& file);
    bool Save(const std::filesystem::path& file) const { return WriteConfigSetFile(file, m_values); }

    PortValues& Values() { return m_values; }
    const PortValues& Values() const { return m_values; }
    const std::string& Description() const { return m_description; }
    bool ButtonsShown() const { return m_buttonsShown; }
    bool ControlsEnabled() const { return m_controlsEnabled; }
    bool PolarityEnabled() const { return m_polarityEnabled; }
    bool English() const { return m_english; }

    // The presets' values.
    static PortValues PresetValues(int set);

private:
    void ApplyPreset(int set);
    void SetCustom();
    void SetEnabled(bool enabled);

    PortValues m_copy{};
    PortValues m_values{};
    std::string m_description = "对选择配置集进行说明";
    bool m_buttonsShown = false;
    bool m_controlsEnabled = true;
    bool m_polarityEnabled = true;
    bool m_initialised = false;
    bool m_english = false;
};

// The configuration-set folder of a working folder: "AuxConfig" in it, created
// when missing.
std::filesystem::path ConfigSetFolder(const std::filesystem::path& workingFolder);

}  // namespace ui
