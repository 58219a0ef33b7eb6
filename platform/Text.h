#pragma once
// GBK <-> UTF-8 conversion (glibc iconv).
//
// The program's own texts are UTF-8. GBK appears only where another program
// reads or writes GBK bytes (the monitor reports) and in text that devices
// send, which is kept as bytes and decoded for display. Both directions are
// tolerant: they never fail and never throw.

#include <string>
#include <string_view>

namespace platform {

// Decodes GBK bytes to UTF-8. ASCII passes through; every byte that does not
// start a valid GBK character (and a lead byte cut off at the end) becomes
// U+FFFD, and decoding goes on with the next byte.
std::string GbkToUtf8(std::string_view gbk);

// Encodes UTF-8 text as GBK. A character that GBK cannot represent, and every
// byte that is not valid UTF-8, becomes '?'.
std::string Utf8ToGbk(std::string_view utf8);

}  // namespace platform
