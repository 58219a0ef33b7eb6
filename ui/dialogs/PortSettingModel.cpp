/*
 * Defines the 27 record places of the port page, their list contents, and the conversions between
 * PortValues, the PortPara record and configuration-set files, which hold the keys in their own
 * order. The page model keeps m_copy, the loaded or imported values, apart from m_values, the
 * values shown. Preset sets 0 and 1 overwrite m_values and disable the controls. The custom set
 * keeps the values, enables the controls and shows the file buttons. A PPS source of 0 forces
 * polarity 0 and disables the polarity list.
 */
#include "ui/dialogs/PortSettingModel.h"

#include <system_error>

#include "core/config/IniSection.h"
#include "ui/dialogs/ListChoice.h"

namespace ui {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "PortPara";

// Places of the record.
constexpr int kConfigSet = 0;
constexpr int kPpsSrc = 1;
constexpr int kPolarity = 2;
constexpr int kFirstRow = 3;
constexpr int kRowCount = 6;
// Offsets within a row, in record order.
constexpr int kRowPort = 0, kRowProtocol = 1, kRowFlow = 2, kRowBaud = 3;
constexpr int kGnssRow = 1, kSvsRow = 5;

// Row 5 (sound speed) with offset 0 gives 3 + 20 = 23, the place of "auxSvscomPort".
constexpr int RowPlace(int row, int offset) { return kFirstRow + 4 * row + offset; }

using Entries = std::vector<std::string>;

// Gives seven entries: the special first entry, then COM1 to COM6, so position 2 is COM2.
Entries ComPorts(const char* first, const char* firstEnglish, bool english) {
    Entries e{english ? firstEnglish : first};
    for (int i = 1; i <= 6; ++i) e.push_back("COM" + std::to_string(i));
    return e;
}

}  // namespace

const std::array<PortField, kPortValueCount>& PortFields() {
    // The entry order must match RowPlace and the offsets (port, protocol, flow, baud), because
    // places index this array.
    static const std::array<PortField, kPortValueCount> fields = {{
        {"configSet", PortList::ConfigSet},
        {"ppsSrc", PortList::PpsSrc},
        {"ppsSignalPolarity", PortList::Polarity},
        {"auxSyncTimecomPort", PortList::TimePort},
        {"auxSyncTimeprotocol", PortList::TimeProtocol},
        {"auxSyncTimeflowCtrl", PortList::Flow},
        {"auxSyncTimecomBps", PortList::Baud},
        {"auxGnsscomPort", PortList::TimePort},
        {"auxGnssprotocol", PortList::GnssProtocol},
        {"auxGnssflowCtrl", PortList::Flow},
        {"auxGnsscomBps", PortList::Baud},
        {"auxRtkcomPort", PortList::RtkPort},
        {"auxRtkprotocol", PortList::None},
        {"auxRtkflowCtrl", PortList::Flow},
        {"auxRtkcomBps", PortList::Baud},
        {"auxAttcomPort", PortList::AttPort},
        {"auxAttprotocol", PortList::AttProtocol},
        {"auxAttflowCtrl", PortList::Flow},
        {"auxAttcomBps", PortList::Baud},
        {"auxGyrocomPort", PortList::AttPort},
        {"auxGyroprotocol", PortList::GyroProtocol},
        {"auxGyroflowCtrl", PortList::Flow},
        {"auxGyrocomBps", PortList::Baud},
        {"auxSvscomPort", PortList::SvsPort},
        {"auxSvsprotocol", PortList::SvsProtocol},
        {"auxSvsflowCtrl", PortList::Flow},
        {"auxSvscomBps", PortList::Baud},
    }};
    return fields;
}

const std::array<int, kPortValueCount>& PortFileOrder() {
    // Fills the array exactly: the configuration set, then 6 rows of 4, then the PPS source and
    // polarity, 27 in all. Row 0 gives places 3, 6, 5, 4.
    static const std::array<int, kPortValueCount> order = [] {
        std::array<int, kPortValueCount> o{};
        int n = 0;
        o[n++] = kConfigSet;
        for (int row = 0; row < kRowCount; ++row) {
            for (int offset : {kRowPort, kRowBaud, kRowFlow, kRowProtocol}) o[n++] = RowPlace(row, offset);
        }
        o[n++] = kPpsSrc;
        o[n++] = kPolarity;
        return o;
    }();
    return order;
}

std::vector<std::string> PortListEntries(PortList list, bool english) {
    switch (list) {
    case PortList::ConfigSet:
        return english ? Entries{"Preset1", "Preset2", "Custom"} : Entries{"预设1", "预设2", "自定义"};
    // Only the count (2) is used, to check stored values. The page shows radio buttons instead of
    // this list.
    case PortList::PpsSrc: return {"0", "1"};  // the two radio buttons
    // Both languages get the same entries; the page translates them.
    case PortList::Polarity: return {"正脉冲", "负脉冲"};
    case PortList::TimePort: return ComPorts("COM10(内部)", "COM10(In)", english);
    case PortList::AttPort: return ComPorts("COM11(内部)", "COM11(In)", english);
    case PortList::RtkPort: {
        Entries e = ComPorts("关", "Off", english);
        e.emplace_back(english ? "COM101(net)" : "COM101(网)");
        return e;
    }
    case PortList::SvsPort: return ComPorts("关", "Off", english);
    case PortList::Baud: return {english ? "Auto" : "自适应", "9600", "19200", "38400", "57600", "115200"};
    case PortList::Flow: return english ? Entries{"Off", "On"} : Entries{"关闭", "打开"};
    case PortList::TimeProtocol: return {"$xxZDA"};
    case PortList::GnssProtocol: return {"$xxGGA", "$xxGGK"};
    case PortList::AttProtocol: return {"TSS1", "TSS2", "HEAPP", "PASHR", "IXSEA TAH"};
    case PortList::GyroProtocol: return {"$xxHDT", "TSS2", "HEAPP", "PASHR", "IXSEA TAH"};
    case PortList::SvsProtocol: return {"SVS1500 STD1", "VELAPORT STD1"};
    case PortList::None: return {};
    }
    return {};
}

PortValues PortValuesFromRecord(const PortPara& r) {
    PortValues v{};
    v[kConfigSet] = r.configSet;
    v[kPpsSrc] = r.ppsSrc;
    v[kPolarity] = r.ppsSignalPolarity;
    // The row order must match kRows on the page and the row numbers of RowPlace.
    const PortEntry* rows[kRowCount] = {&r.SyncTime, &r.Gnss, &r.Rtk, &r.Att, &r.Gyro, &r.Svs};
    for (int row = 0; row < kRowCount; ++row) {
        v[RowPlace(row, kRowPort)] = rows[row]->comPort;
        v[RowPlace(row, kRowProtocol)] = rows[row]->protocol;
        v[RowPlace(row, kRowFlow)] = rows[row]->flowCtrl;
        v[RowPlace(row, kRowBaud)] = rows[row]->comBps;
    }
    return v;
}

void PortValuesToRecord(const PortValues& v, PortPara& r) {
    r.configSet = v[kConfigSet];
    r.ppsSrc = v[kPpsSrc];
    r.ppsSignalPolarity = v[kPolarity];
    PortEntry* rows[kRowCount] = {&r.SyncTime, &r.Gnss, &r.Rtk, &r.Att, &r.Gyro, &r.Svs};
    for (int row = 0; row < kRowCount; ++row) {
        rows[row]->comPort = v[RowPlace(row, kRowPort)];
        // Protocol and flow control are narrowed to the record's 16-bit fields.
        rows[row]->protocol = static_cast<uint16_t>(v[RowPlace(row, kRowProtocol)]);
        rows[row]->flowCtrl = static_cast<uint16_t>(v[RowPlace(row, kRowFlow)]);
        rows[row]->comBps = v[RowPlace(row, kRowBaud)];
    }
}

namespace {

// Every value at a position of its list (the carried differential protocol
// stays as it is).
void ChoicesInLists(PortValues& v) {
    const auto& fields = PortFields();
    for (int i = 0; i < kPortValueCount; ++i) {
        if (fields[i].list == PortList::None) continue;
        // Either language would do here, because every list has the same number of entries in
        // both.
        v[i] = ChoiceInList(v[i], static_cast<int>(PortListEntries(fields[i].list, false).size()));
    }
}

}  // namespace

bool ReadConfigSetFile(const fs::path& file, PortValues& values) {
    platform::IniDocument doc;
    // The values are read even when the file cannot be read, so a failed import still gives the
    // defaults.
    const bool ok = platform::IniReadFile(file, doc);
    const IniSectionReader ini(doc, kSection);
    const auto& fields = PortFields();
    for (int i = 0; i < kPortValueCount; ++i) {
        const bool svsPort = i == RowPlace(kSvsRow, kRowPort);
        // A missing key gives position 0, except the sound-speed port, which gives 2 (COM2).
        values[i] = ini.Int(fields[i].key, svsPort ? "2" : "0");
    }
    ChoicesInLists(values);
    return ok;
}

bool WriteConfigSetFile(const fs::path& file, const PortValues& values) {
    return platform::IniUpdateFile(file, [&](platform::IniDocument& doc) {
        IniSectionWriter ini(doc, kSection);
        for (int place : PortFileOrder()) ini.Int(PortFields()[place].key, values[place]);
        // The update is written only when the lambda reports that every value was put in.
        return ini.Ok();
    });
}

fs::path ConfigSetFolder(const fs::path& workingFolder) {
    const fs::path folder = workingFolder / "AuxConfig";
    std::error_code ec;
    // The error_code overload reports a failure without throwing. The path is returned either way.
    fs::create_directories(folder, ec);
    return folder;
}

// ---- the page model ----

PortValues CPortSettingModel::PresetValues(int set) {
    // Every other place is 0. Preset 1 sets the position port to 1 (COM1), while preset 0 leaves
    // it at 0, the internal port. Both presets put the sound-speed port on 2 (COM2).
    PortValues v{};
    v[kConfigSet] = set;
    v[RowPlace(kGnssRow, kRowPort)] = set == 1 ? 1 : 0;
    v[RowPlace(kSvsRow, kRowPort)] = 2;
    return v;
}

void CPortSettingModel::Init(bool english) {
    m_english = english;
    m_initialised = true;
    m_values = m_copy;
    // Values are checked before use, so a stored set of 7 becomes 0 and selects preset 0.
    ChoicesInLists(m_values);
    SelectConfigSet(m_values[kConfigSet]);
}

void CPortSettingModel::SelectConfigSet(int set) {
    m_values[kConfigSet] = set;
    // Sets 0 and 1 replace every value with the preset's. Any other set keeps the current values,
    // so choosing Custom after a preset starts from that preset's values.
    if (set == 0 || set == 1) {
        m_buttonsShown = false;
        ApplyPreset(set);
    } else {
        m_buttonsShown = true;
        SetCustom();
    }
}

void CPortSettingModel::ApplyPreset(int set) {
    m_values = PresetValues(set);
    if (set == 0) {
        m_description = m_english ? "TimeSYNC, position, ATT and Heading use internal data"
                                  : "时间同步，位置，姿态，罗经均使用内部数据";
    } else {
        m_description = m_english ? "TimeSYNC, ATT, Heading use internal data; position use external data"
                                  : "时间同步，姿态，罗经使用内部数据；位置使用外部数据";
    }
    SetEnabled(false);
}

void CPortSettingModel::SetCustom() {
    m_description = m_english ? "Please config. The config set supports storage and import"
                              : "请根据您的需要配置，配置集支持存储与导入";
    SetEnabled(true);
}

void CPortSettingModel::SetEnabled(bool enabled) {
    // Re-applies the PPS rule to the current values: a preset has source 0, so polarity becomes 0
    // and its list is disabled.
    SetPpsSrc(m_values[kPpsSrc]);
    m_controlsEnabled = enabled;
}

void CPortSettingModel::SetPpsSrc(int src) {
    m_values[kPpsSrc] = src;
    if (src == 0) m_values[kPolarity] = 0;
    // The polarity list is enabled only for the external source (1).
    m_polarityEnabled = src != 0;
}

void CPortSettingModel::Import(const fs::path& file) {
    // The read result is not checked: an unreadable file loads the defaults. m_copy changes too,
    // so Store on a page that has not been initialised also gives the imported values.
    ReadConfigSetFile(file, m_copy);
    m_values = m_copy;
    SetCustom();
}

}  // namespace ui
