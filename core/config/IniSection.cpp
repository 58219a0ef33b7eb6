/*
 * Implements the per-key reads and writes of an ini section over an in-memory document. Every
 * reader method goes through Text, which fetches the value or the default from the document, and
 * then converts it. Every writer method formats its value and goes through Text, which records any
 * failed store in m_ok for Ok to report.
 */
#include "core/config/IniSection.h"

#include "platform/NumFormat.h"
#include "platform/Socket.h"

std::string IniSectionReader::Text(std::string_view key, std::string_view def, std::size_t bufSize) const {
    return m_doc.GetString(m_section, key, def, bufSize);
}

int32_t IniSectionReader::Int(std::string_view key, std::string_view def) const {
    // A default text is converted the same way, so a missing key and a key holding the default
    // give the same number.
    return platform::ParseAtoi(Text(key, def));
}

uint16_t IniSectionReader::U16(std::string_view key, std::string_view def) const {
    // Keeps the low 16 bits of the integer: "70000" gives 70000 - 65536 = 4464, and "-1" gives
    // 65535.
    return static_cast<uint16_t>(Int(key, def));
}

uint8_t IniSectionReader::Flag(std::string_view key, std::string_view def) const {
    // Any non-zero value, including negative ones, becomes 1; text that atoi reads as 0 becomes 0.
    return Int(key, def) != 0 ? 1 : 0;
}

float IniSectionReader::Float(std::string_view key, std::string_view def) const {
    return platform::ParseAtofFloat(Text(key, def));
}

uint32_t IniSectionReader::Ipv4(std::string_view key, std::string_view def) const {
    uint32_t addr = 0;
    if (!platform::ParseIpv4(Text(key, def), addr)) return 0xFFFFFFFFu;
    return addr;
}

void IniSectionWriter::Text(std::string_view key, std::string_view value) {
    // m_ok only ever goes from true to false: a later successful write does not restore it.
    if (!m_doc.SetString(m_section, key, value)) m_ok = false;
}

void IniSectionWriter::Int(std::string_view key, long long value) { Text(key, platform::FormatInt(value)); }

// For example, a value of 1.234 with 2 decimals is written as "1.23"; with the default 6 decimals
// it is written as "1.234000".
void IniSectionWriter::Fixed(std::string_view key, double value, int decimals) {
    Text(key, platform::FormatFixed(value, decimals));
}
