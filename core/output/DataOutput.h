// The network data output: forwards bathymetry, side-scan image, position,
// attitude, time, heading and water column to survey software.
//
// Each of the seven kinds has a channel that is on or off, sends UDP
// datagrams to its own address and port (protocol 0) or writes to the one TCP
// client of the output server (protocol 1), and carries the format its code
// selects:
//
//   channel      code  message                       sender
//   Bathymeter   0     the record as stored          SendBathymetry
//                1     one "BTH0" packet
//                5     7k 7000, then 7k 7027
//   ZorvikImage  0     the record as stored          SendImageStream
//                1     "TPX0" header and data packets
//   Gnss         0     the record as stored          SendPosition
//                3     the sentence text, unchanged
//                5     7k 1003
//                -     the text, as one datagram     SendPositionText
//   Att          0     the record as stored          SendAttitude
//                5     7k 1012
//                8     REC_ATT_SHORT
//                2,6,7 "$PHOCT" (+ "$GPZDA")         SendAttitudeText
//                      (code 2 over UDP: every second sentence)
//   Sync         0     the record as stored          SendSync
//                4     the ZDA text, unchanged
//   Gyro         0     the record as stored          SendHeading
//                5     7k 1013
//   WaterColumn  0     the record as stored, TCP only SendWaterColumn
//
// Any other code sends nothing on that channel. Besides the channels, four
// records go to the TCP client only (SendRecordToClient and
// SendSmallRecordToClient when the target program type is 1,
// SendDeviceIdToClient and SendSoundSpeedToClient always).
//
// Producers call one sender per record or sentence; it encodes into the
// channel's buffer and sends at once. Each channel is fed by one thread at a
// time (its buffer and encoder memory are that thread's), and no sender ever
// waits for a receiver: a datagram that cannot go is counted and lost, and the
// TCP client gets whole messages through a bounded queue (OutputClient.h).
// A message is sent only when it is shorter than its channel's buffer; one
// that a single UDP datagram cannot carry is counted and logged once per
// channel.
//
// Records are whole framed records; for the fixed-size sensor records their
// fixed length is sent, for the others the header's total length says how many
// bytes are read.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/link/SocketUtil.h"
#include "core/output/OutputClient.h"
#include "core/output/PingPacketEncoders.h"
#include "core/output/SentenceEncoders.h"
#include "core/runtime/SensorSamples.h"
#include "shared/OutputConfig.h"
#include "shared/ThreadCtrl.h"

// The channels, in the order of their records in OutputConfig.
enum class OutputChannelId : uint8_t { Bathymeter, ZorvikImage, Gnss, Att, Sync, Gyro, WaterColumn };

// What the output could not deliver, over the object's life.
struct DataOutputCounters {
    uint64_t datagramsTooLarge = 0;      // longer than one UDP datagram carries
    uint64_t datagramsFailed = 0;        // refused by the socket layer (or no socket)
    uint64_t clientMessagesDropped = 0;  // the TCP client's queue had no room
};

class CDataOutput {
public:
    static constexpr uint16_t kDefaultListenPort = 8000;
    // Room for the largest message (an 8 MiB water-column record) and more.
    static constexpr std::size_t kClientQueueBytes = 16u << 20;
    // The most one UDP datagram over IPv4 carries.
    static constexpr uint32_t kMaxDatagramBytes = 65507;

    CDataOutput();
    ~CDataOutput();  // stops the server, closes every socket
    CDataOutput(const CDataOutput&) = delete;
    CDataOutput& operator=(const CDataOutput&) = delete;

    // ---- configuration and server (user-interface thread) ----

    // Takes a copy of the configuration and opens the channels: a fresh
    // datagram socket for every channel that is on, the listen port from the
    // last TCP channel in the order Bathymeter, ZorvikImage, Att, Gyro, Gnss,
    // Sync, WaterColumn (on or off). The server restarts when any channel uses
    // TCP (dropping the client) and stops otherwise, or when the output
    // switch is not 1.
    void ApplyConfig(OutputConfig config);
    // Stops the server thread; its listening socket and the client close.
    void StopOutputServer();

    bool ServerRunning() const { return m_serverCtrl.IsRunning(); }
    uint16_t ListenPort() const { return m_listenPort.load(); }
    bool ClientConnected() const { return m_client.Connected(); }
    // Bytes handed over for the TCP client that it has not taken yet.
    std::size_t ClientQueuedBytes() const { return m_client.QueuedBytes(); }
    DataOutputCounters Counters() const;
    // The target program type of the configuration in use (CfgType).
    int32_t CfgType() const;

    // ---- channel senders ----

    // REC_BATHYMETRY (algorithm thread; replay).
    void SendBathymetry(const uint8_t* record);
    // REC_SIDESCAN (side-scan thread; replay).
    void SendImageStream(const uint8_t* record);
    // REC_WATER_COLUMN (algorithm thread).
    void SendWaterColumn(const uint8_t* record);
    // The received (or rebuilt) GGA/GGK sentence and its REC_GNSS (sensor dispatch; replay).
    void SendPosition(std::string_view sentence, const uint8_t* gnssRecord);
    // A GGA text re-encoded from a GGK sentence, straight out as one datagram
    // to the position channel's address (sensor dispatch, target type 5).
    void SendPositionText(const char* text, uint32_t length);
    // REC_ATT (sensor dispatch; replay).
    void SendAttitude(const uint8_t* attRecord);
    // One attitude-and-heading sample for the sentence formats (sensor
    // dispatch and the aligned-attitude drain).
    void SendAttitudeText(const AttSample& sample);
    // The received (or rebuilt) ZDA sentence and its REC_SYNC (sensor dispatch; replay).
    void SendSync(std::string_view sentence, const uint8_t* syncRecord);
    // REC_GYRO (sensor dispatch; replay).
    void SendHeading(const uint8_t* gyroRecord);

    // ---- records for the TCP client only ----

    // REC_TEXT (up to 64 KiB) when the output is on and the target type is 1.
    void SendRecordToClient(const uint8_t* record);
    // REC_PPS (up to 128 bytes) when the output is on and the target type is 1.
    void SendSmallRecordToClient(const uint8_t* record);
    // REC_DEVICE_ID (up to 128 bytes).
    void SendDeviceIdToClient(const uint8_t* record);
    // REC_SOUNDSPEED (up to 128 bytes).
    void SendSoundSpeedToClient(const uint8_t* record);

private:
    struct ChannelSettings {
        bool on = false;
        int32_t protocol = 0;
        int32_t format = 0;
    };

    struct ChannelSender {
        ChannelSender(uint32_t bufferBytes, bool encodes);
        const uint32_t bufferBytes;               // the longest message is one byte shorter
        std::unique_ptr<uint8_t[]> buffer;        // feeding thread only
        uint32_t length = 0;                      // of the message last encoded
        std::mutex lock;                          // the socket and its destination
        UdpSocket udp;
        std::atomic<bool> reportedTooLarge{false};
        // Encoder memory, feeding thread only.
        Tpx0Sequence tpx0;
        PhoctState phoct;
        uint32_t sentenceCount = 0;  // attitude sentences, 0..99
    };

    ChannelSender& Channel(OutputChannelId id) { return *m_channels[static_cast<std::size_t>(id)]; }
    ChannelSettings Settings(OutputChannelId id) const;
    bool ClientRecordsEnabled() const;

    void OpenChannel(OutputChannelId id, const OutputChannel& c);
    void StartOutputServer();
    void OutputServerThreadProc(ThreadCtrl& ctrl);

    // The send step: a message shorter than the buffer goes by the protocol.
    void SendMessage(OutputChannelId id, int32_t protocol, const uint8_t* data, uint32_t length);
    // The channel buffer's message, after its encoder reported success.
    void SendEncoded(OutputChannelId id, int32_t protocol) {
        ChannelSender& ch = Channel(id);
        SendMessage(id, protocol, ch.buffer.get(), ch.length);
    }
    void SendDatagram(OutputChannelId id, const uint8_t* data, uint32_t length);
    void SendToClient(const uint8_t* data, uint32_t length);
    void SendClientRecord(const uint8_t* record, uint32_t bufferBytes);

    mutable std::mutex m_configLock;
    OutputConfig m_config;
    std::mutex m_applyLock;  // one apply at a time; producers never take it
    std::array<std::unique_ptr<ChannelSender>, kOutputChannelCount> m_channels;
    COutputClient m_client;
    std::atomic<uint16_t> m_listenPort{kDefaultListenPort};
    ThreadCtrl m_serverCtrl;
    std::atomic<uint64_t> m_datagramsTooLarge{0};
    std::atomic<uint64_t> m_datagramsFailed{0};
};

extern CDataOutput g_dataOutput;
