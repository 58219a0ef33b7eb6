/*
 * Copies the alarm levels between an AlertConfig record and the dialog values, turning the depth
 * limit into text and back with the locale-free helpers.
 */
#include "settingsdlg/AlertValues.h"

#include "platform/NumFormat.h"

namespace settingsdlg {

AlertDialogValues RecordToAlertValues(const AlertConfig& r) {
    AlertDialogValues v;
    v.gnss = r.Gnss;
    v.utc = r.UTC;
    v.pps = r.PPS;
    v.att = r.Att;
    v.gyro = r.Gyro;
    v.svs = r.Svs;
    v.svsPresent = r.SvsPresent;
    v.depthOn = r.DepthOn;
    v.depthText = FormatDepthText(r.DepthLimit);
    return v;
}

void AlertValuesToRecord(const AlertDialogValues& v, AlertConfig& r) {
    r.DepthOn = v.depthOn;
    r.DepthLimit = ParseDepthText(v.depthText);
    r.Att = v.att;
    r.Gnss = v.gnss;
    r.Gyro = v.gyro;
    r.PPS = v.pps;
    r.UTC = v.utc;
    r.Svs = v.svs;
}

std::string FormatDepthText(float depth) { return platform::FormatGeneral(static_cast<double>(depth), 6); }

// Skips leading C whitespace and one sign, then goes on only when a digit or '.' follows. So "
// -2.5" is handed on, while "inf", "-nan" or an empty text give 0 before ParseAtofFloat is ever
// called.
float ParseDepthText(std::string_view text) {
    // Only a decimal number counts: "inf" and "nan" are words, not depths.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0.0f;
    // The whole text, spaces included, goes to ParseAtofFloat; the scan above only decides whether
    // to call it.
    return platform::ParseAtofFloat(text);
}

}  // namespace settingsdlg
