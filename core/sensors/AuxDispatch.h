// The sensor dispatch: cuts the text that the auxiliary receive threads append
// into chunks (one relayed sentence and the "$MARKTIME" line that follows it),
// routes each chunk by the input it came from and turns every accepted
// sentence into a status change, a framed sensor record for the processed
// recorder (SensorSeams.h), a copy in the main view's buffer with its window
// message, and the matching call of the network output (g_dataOutput).
//
// Everything runs on the receive thread that appended the text, under the
// pending-text lock, so the real and the simulated auxiliary threads never
// dispatch at the same time. Packing and storage failures go to the main log:
// the receive thread must keep reading and holds that lock, so it never waits
// for a message box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The input a chunk came from, by the tag of its "$MARKTIME" line: "COM1" to
// "COM6", "COM10" and "COM11" give their number, the pulse inputs the codes
// below, any other tag AUX_IN_OTHER. Tags are compared exactly ("COM1" does
// not match "COM10").
enum AuxInputCode : uint32_t {
    AUX_IN_PPSI = 200,
    AUX_IN_PPSO = 201,
    AUX_IN_OTHER = 1000,
};
uint32_t AuxInputCodeOf(std::string_view tag);

// Pending text limits: text without "$MARKTIME" is dropped once longer than
// this; a "$MARKTIME" without a line feed within the second limit drops all.
inline constexpr std::size_t kAuxPendingMaxWithoutMark = 4800;
inline constexpr std::size_t kAuxMarkLineMax = 50;
// Mark times before this year drop their chunk.
inline constexpr int32_t kAuxMinMarkYear = 2015;
// Entries of the status dialog's queue at which it is emptied before the next.
inline constexpr std::size_t kAuxInfoQueueMax = 1000;

// Works through the pending auxiliary text (g_auxPendingText of the receive
// threads, whose lock the caller holds): every complete chunk is dispatched
// and removed from the front; text without "$MARKTIME" beyond 4800
// characters, or a "$MARKTIME" without its line feed within 50, empties it.
void DispatchAuxLine(std::string& pendingText);

// One dispatched chunk for the auxiliary-sensor status dialog.
struct AuxInfoEntry {
    uint32_t input = 0;  // AuxInputCode
    std::string chunk;   // sentence and "$MARKTIME" line
};
// Takes every queued chunk, oldest first, and empties the queue.
std::vector<AuxInfoEntry> TakeAuxInfoQueue();
