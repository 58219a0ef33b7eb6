/*
 * Holds the display dialog's values apart from Qt: Load turns a DisplayPara record into checked
 * values, the dialog edits them through Values(), and Store writes them back. RestoreDefaults and
 * SetShowAll change only the held values, so nothing reaches the record until Store runs.
 * TimeZoneNames and TimeZoneOffsetOf turn the chosen time-zone index into the hour and minute
 * offsets the record also keeps.
 */
#include "ui/dialogs/DisplaySettingModel.h"

#include "platform/NumFormat.h"
#include "ui/dialogs/ListChoice.h"

namespace ui {

const std::array<const char*, kTimeZoneCount>& TimeZoneNames() {
    // Index order matters: Load and Store keep the position in this array as the record's
    // TimeZone, and kDefaultTimeZone (27) must stay the position of "UTC+08:00".
    static constexpr std::array<const char*, kTimeZoneCount> names = {
        "UTC-12:00", "UTC-11:00", "UTC-10:00", "UTC-09:30", "UTC-09:00", "UTC-08:00", "UTC-07:00", "UTC-06:00",
        "UTC-05:00", "UTC-04:00", "UTC-03:30", "UTC-03:00", "UTC-02:00", "UTC-01:00", "UTC",       "UTC+01:00",
        "UTC+02:00", "UTC+03:00", "UTC+03:30", "UTC+04:00", "UTC+04:30", "UTC+05:00", "UTC+05:30", "UTC+05:45",
        "UTC+06:00", "UTC+06:30", "UTC+07:00", "UTC+08:00", "UTC+08:45", "UTC+09:00", "UTC+09:30", "UTC+10:00",
        "UTC+10:30", "UTC+11:00", "UTC+12:00", "UTC+12:45", "UTC+13:00", "UTC+14:00"};
    return names;
}

TimeZoneOffset TimeZoneOffsetOf(const std::string& name) {
    TimeZoneOffset out;
    // The length check keeps both substrings inside the text, since the shortest text with a ':'
    // is nine characters; "UTC" has no ':' and gives 0 and 0.
    if (name.find(':') == std::string::npos || name.size() < 9) return out;
    // The three characters after "UTC" hold the sign and the hour: "UTC-03:30" gives "-03", which
    // is -3.
    out.hour = static_cast<int16_t>(platform::ParseAtoi(name.substr(3, 3)));
    // Characters 7 and 8 are the minutes after the ':', so "UTC+05:45" gives "45".
    out.minute = static_cast<int16_t>(platform::ParseAtoi(name.substr(7, 2)));
    // The minutes take the hour's sign, so a western zone's offset has both parts negative.
    // "UTC-09:30" gives -9 and -30.
    if (out.hour < 0) out.minute = static_cast<int16_t>(-out.minute);
    return out;
}

namespace {

// Maps any stored value to 0 or 1, so a record holding 2 or 0xFFFFFFFF shows a checked box.
int Switch(uint32_t value) { return value != 0 ? 1 : 0; }

}  // namespace

void CDisplaySettingModel::Load(const DisplayPara& r) {
    DisplaySettingValues& v = m_values;
    v.paraWordColor = r.paraWordColor;
    v.resultColor = r.resultColor;
    v.gateColor = r.gateColor;
    v.autoGateColor = r.autoGateColor;
    // The colour-map index is checked against the nine names, so a stored 12 shows "copper" (index
    // 0).
    v.colourMap = ChoiceInList(r.ambkcolor, static_cast<int>(kColourMapNames.size()));
    v.resultDisplayType = ChoiceInList(r.resultDisplayType, kResultTypeCount);
    v.displayForm = ChoiceInList(r.DisplayForm, kDisplayFormCount);
    // The comparison is unsigned, so no stored value reads as negative. 40 falls back to 27 and 37
    // is kept.
    v.timeZone = r.TimeZone < static_cast<uint32_t>(kTimeZoneCount) ? static_cast<int>(r.TimeZone) : kDefaultTimeZone;
    v.disAm = Switch(r.DisAm);
    v.disGrid = Switch(r.DisGrid);
    v.disLogo = Switch(r.DisLogo);
    v.disPara = Switch(r.DisPara);
    v.disRuler = Switch(r.DisRuler);
    v.disDepth = Switch(r.DisDepth);
    v.disGate = Switch(r.DisGate);
    v.disProbeView = Switch(r.DisProbeView);
    v.disResult = Switch(r.DisResult);
    v.disWorkInfo = Switch(r.DisWorkInfo);
    v.disAll = Switch(r.DisAll);
}

void CDisplaySettingModel::RestoreDefaults() {
    // d starts from the struct defaults, so restoring also turns every layer switch back on, not
    // only the colours and lists.
    DisplaySettingValues d;
    d.paraWordColor = 0xCDCDCD;
    d.resultColor = 0x0000FF;
    d.gateColor = 0x0000FF;
    d.autoGateColor = 0xCDCDCD;
    d.colourMap = 0;
    d.resultDisplayType = 0;
    d.displayForm = 1;
    d.timeZone = kDefaultTimeZone;
    m_values = d;
}

void CDisplaySettingModel::SetShowAll(bool on) {
    DisplaySettingValues& v = m_values;
    // Every layer switch, and the show-all switch itself, takes the same 0 or 1.
    const int s = on ? 1 : 0;
    v.disAll = s;
    v.disAm = v.disGrid = v.disLogo = v.disPara = v.disRuler = v.disDepth = v.disGate = v.disProbeView = v.disResult =
        v.disWorkInfo = s;
}

void CDisplaySettingModel::Store(DisplayPara& r) const {
    const DisplaySettingValues& v = m_values;
    // The offsets come from the chosen zone's text, not from the record. Index 27 gives
    // "UTC+08:00", so TimeZoneHour is 8 and TimeZoneMinute is 0.
    const TimeZoneOffset offset = TimeZoneOffsetOf(TimeZoneNames()[v.timeZone]);
    r.TimeZoneHour = offset.hour;
    r.TimeZoneMinute = offset.minute;
    r.paraWordColor = v.paraWordColor;
    r.resultColor = v.resultColor;
    r.resultDisplayType = static_cast<uint32_t>(v.resultDisplayType);
    r.gateColor = v.gateColor;
    r.autoGateColor = v.autoGateColor;
    r.ambkcolor = static_cast<uint32_t>(v.colourMap);
    r.DisAm = v.disAm;
    r.DisLogo = v.disLogo;
    r.DisGrid = v.disGrid;
    r.DisRuler = v.disGrid;
    r.DisPara = v.disPara;
    r.DisplayForm = static_cast<uint32_t>(v.displayForm);
    r.DisDepth = v.disDepth;
    r.DisGate = v.disGate;
    r.DisProbeView = v.disProbeView;
    r.DisResult = v.disResult;
    r.DisWorkInfo = v.disWorkInfo;
    r.DisAll = v.disAll;
    r.TimeZone = static_cast<uint32_t>(v.timeZone);
}

}  // namespace ui
