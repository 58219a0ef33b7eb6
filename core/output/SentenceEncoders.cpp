/*
 * Builds text sentences and copies received ones into a channel buffer. EncodePhoct formats an
 * attitude sentence with its checksum and, when a new second began, appends a "$GPZDA" sentence;
 * the copy functions pass sentences through unchanged. Every result goes through CopyOut, which
 * fails without writing when the text is not shorter than the buffer.
 */
#include "core/output/SentenceEncoders.h"

#include <cmath>
#include <cstring>

#include "platform/NumFormat.h"

namespace {

// Room for the longest sentences the float fields can make (every f32 prints
// in under 50 characters).
constexpr std::size_t kTextRoom = 512;

// What follows a sentence: "*", the checksum in two hexadecimal digits, CR LF.
constexpr const char* kChecksumTail = "*%02X\r\n";

// Appends "*XX\r\n" to the sentence that starts with "$" at text[start].
int AppendChecksum(char* text, int start, int end) {
    // The checksum XORs the characters after "$" up to end: for "$AB", 0x41 ^ 0x42 gives
    // "*03\r\n".
    const uint8_t sum = SentenceChecksum(std::string_view(text + start + 1, static_cast<std::size_t>(end - start - 1)));
    return end + platform::SnprintfC(text + end, kTextRoom - static_cast<std::size_t>(end), kChecksumTail, sum);
}

// sign character and "%0W.3f" of the absolute value.
int AppendSigned(char* text, int at, char sign, int width, float v) {
    // The caller picks the sign, so a value's sign can be inverted. Roll -1.5 at width 7 prints
    // "-001.500", the point counting in the width.
    return at + platform::SnprintfC(text + at, kTextRoom - static_cast<std::size_t>(at), "%c%0*.3f", sign, width,
                                    static_cast<double>(std::fabs(v)));
}

bool CopyOut(const char* text, std::size_t n, uint8_t* out, uint32_t size, uint32_t& len) {
    // A text as long as the buffer is refused too, so the message stays shorter than the buffer.
    if (n >= size) return false;
    std::memcpy(out, text, n);
    len = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

uint8_t SentenceChecksum(std::string_view body) {
    uint8_t sum = 0;
    for (char c : body) sum ^= static_cast<uint8_t>(c);
    return sum;
}

std::string WithSentenceChecksum(std::string_view sentence) {
    // The first character is skipped; an empty sentence gets checksum 0.
    const uint8_t sum = SentenceChecksum(sentence.empty() ? sentence : sentence.substr(1));
    char tail[8];
    platform::SnprintfC(tail, sizeof tail, kChecksumTail, sum);
    return std::string(sentence) + tail;
}

bool EncodePhoct(const AttSample& s, uint8_t* out, uint32_t size, uint32_t& len, PhoctState& state) {
    const AuxTimeStamp& t = s.time;
    const uint32_t ms = t.microseconds / 1000;
    // A millisecond count below the previous one, such as 980 followed by 20, marks a new second.
    const bool newSecond = ms < state.previousMs;
    state.previousMs = ms;

    char text[kTextRoom];
    // A heading of -10 goes out as 350.
    const float heading = s.heading < 0 ? s.heading + 360.0f : s.heading;
    int n = platform::SnprintfC(text, kTextRoom, "$PHOCT,01,%02d%02d%02d.%03u,T,00,%07.3f,T,", t.hour, t.minute,
                                t.second, ms, static_cast<double>(heading));
    n = AppendSigned(text, n, s.roll < 0 ? '-' : '+', 7, s.roll);
    n += platform::SnprintfC(text + n, kTextRoom - n, ",T,");
    n = AppendSigned(text, n, s.pitch < 0 ? '+' : '-', 6, s.pitch);  // pitch goes out with its sign inverted
    n += platform::SnprintfC(text + n, kTextRoom - n, ",T,");
    n = AppendSigned(text, n, s.heave < 0 ? '-' : '+', 6, s.heave);
    // The remaining fields always go out as fixed zeros.
    n += platform::SnprintfC(text + n, kTextRoom - n, ",T,+00.000,+00.000,+00.000,+00.000,+00.000,+00.000,+0000.00");
    n = AppendChecksum(text, 0, n);
    if (newSecond) {
        const int start = n;
        n += platform::SnprintfC(text + n, kTextRoom - n, "$GPZDA,%02d%02d%02d.%03u,%02d,%02d,%04d,,", t.hour,
                                 t.minute, t.second, ms, t.day, t.month, t.year);
        // The ZDA checksum starts at its own "$", not at the first sentence's.
        n = AppendChecksum(text, start, n);
    }
    return CopyOut(text, static_cast<std::size_t>(n), out, size, len);
}

bool CopyZdaSentence(std::string_view sentence, uint8_t* out, uint32_t size, uint32_t& len) {
    const std::size_t at = sentence.find("ZDA");
    // "ZDA" must appear after the first character, as in "$GPZDA" (found at 3); a text that lacks
    // it or starts with it is refused.
    if (at == std::string_view::npos || at == 0) return false;
    return CopyOut(sentence.data(), sentence.size(), out, size, len);
}

bool CopyPositionSentence(std::string_view sentence, uint8_t* out, uint32_t size, uint32_t& len) {
    // The text is copied as it is, with no check of its content.
    return CopyOut(sentence.data(), sentence.size(), out, size, len);
}
