// Reading and writing the keys of one ini section the way every configuration
// reader of the program does it: each key is read as text into a 40-byte
// buffer with a default text and converted at once (integers like atoi,
// decimals like atof into a float, addresses like inet_addr); each value is
// written as the text of a printf format in the "C" locale. Both work on a
// file loaded once (platform::IniReadFile, platform::IniUpdateFile), so
// reading or saving a section touches the file once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Ini.h"

class IniSectionReader {
public:
    IniSectionReader(const platform::IniDocument& doc, std::string section) : m_doc(doc), m_section(std::move(section)) {}

    // The value as text, at most bufSize - 1 characters (40-byte buffer unless
    // told otherwise).
    std::string Text(std::string_view key, std::string_view def, std::size_t bufSize = 40) const;
    // atoi of the text.
    int32_t Int(std::string_view key, std::string_view def) const;
    // atoi cut to 16 bits.
    uint16_t U16(std::string_view key, std::string_view def) const;
    // 1 when the integer is not 0, else 0.
    uint8_t Flag(std::string_view key, std::string_view def) const;
    // (float)atof of the text.
    float Float(std::string_view key, std::string_view def) const;
    // inet_addr of the text: the address in network byte order, or
    // 255.255.255.255 for text that is no dotted address.
    uint32_t Ipv4(std::string_view key, std::string_view def) const;

private:
    const platform::IniDocument& m_doc;
    std::string m_section;
};

class IniSectionWriter {
public:
    IniSectionWriter(platform::IniDocument& doc, std::string section) : m_doc(doc), m_section(std::move(section)) {}

    void Text(std::string_view key, std::string_view value);
    // "%d".
    void Int(std::string_view key, long long value);
    // "%.<decimals>f" ("%f" is 6 decimals).
    void Fixed(std::string_view key, double value, int decimals = 6);

    // True when every write so far succeeded.
    bool Ok() const { return m_ok; }

private:
    platform::IniDocument& m_doc;
    std::string m_section;
    bool m_ok = true;
};
