// The sonar's "$info" replies on the command connection: one line
// "$info,<kind>,<field>,...,<last field>*<anything>\n" per reply, parsed into
// the 40 texts of SonarStatusStrings.
//
//   kind        fields 2..        texts        unit appended
//   devinfo     4                 0..3         -
//   humiture    2                 4, 5         " ℃", " %"
//   powerstate  5                 6, 9, .. 18  -
//   voltage     5                 7, 10, .. 19 " V"
//   current     5                 8, 11, .. 20 " A"
//   comustate   5                 21..25       -
//   comupara    8                 26..33       " ms" on 27, 29, 31, 33
//   bufstate    6                 34..39       -
//
// The kind is the first of the names above that occurs in field 1. Only the
// last field of a kind is cut before its '*'; a missing field reads as empty.
// The texts are for display only: nothing takes them as a format, a path or
// a command.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/status/SonarStatus.h"

// Text without "$info" is dropped once it is longer than this; so is a
// "$info" whose line feed has not come within this many characters.
inline constexpr std::size_t kInfoPendingLimit = 64;
// A complete line longer than this is dropped without being parsed.
inline constexpr std::size_t kInfoLineLimit = 256;

// A devinfo reply's device type (field 2) and firmware version (field 5).
using DevInfoHandler = std::function<void(const std::string& deviceType, const std::string& firmwareVersion)>;

// Parses every complete reply line of `pending` into `status` and removes it
// (with any text in front of it) from `pending`; calls onDevInfo for each
// devinfo line, right after storing it.
void ParseInfoReplies(std::string& pending, SonarStatusStrings& status, const DevInfoHandler& onDevInfo);

// Appends the bytes of one read to a pending text, without their zero bytes.
void AppendReadText(std::string& pending, const char* bytes, std::size_t n);
