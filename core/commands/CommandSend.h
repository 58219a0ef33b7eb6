// The locked sends of command texts on the three device connections.
//
// Each send goes out only while the connection's link-up flag is set, inside
// the connection's lock, so two texts never interleave on one connection. A
// text is sent whole or not at all as far as the caller is concerned: the
// send waits a short while for room in the socket and gives up after that
// (a sonar that stopped reading must not hold up the sender). No send is
// retried.
#pragma once

#include <cstddef>

class SonarConnection;

// How long one send may wait for room in the socket.
inline constexpr int kCommandSendTimeoutMs = 200;

// Sends `len` bytes on the connection while its link is up. Returns the
// number of bytes sent when all of them went out, 0 when the link is down
// (nothing sent), -1 when the send failed or ran out of time.
int SendToConnection(SonarConnection& conn, const void* data, std::size_t len);

// The three device connections: sonar command, peripheral unit, sonar data.
int SendToCmdSocket(const void* data, std::size_t len);
int SendToAuxSocket(const void* data, std::size_t len);
int SendToSonarSocket(const void* data, std::size_t len);

// A batch on the command or the peripheral-unit connection. As the sends
// above, and a batch that finds its link down is written to the main log once
// per episode (until a batch goes out on that link again).
int SendBatchToCmdSocket(const void* data, std::size_t len);
int SendBatchToAuxSocket(const void* data, std::size_t len);
