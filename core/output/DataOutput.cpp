/*
 * Routes sensor and sonar records to network outputs, one sender per channel: each channel either
 * sends datagrams from its own UDP socket or hands bytes to the single TCP client that a
 * background server thread serves. ApplyConfig stores the configuration, reopens every channel's
 * UDP socket, picks the listen port and restarts the server thread. Each Send* entry point takes a
 * snapshot of its channel's settings and picks a path by format code: the record is sent as
 * stored, or encoded into the channel's buffer and passed to SendEncoded. SendDatagram and
 * OpenChannel share the per-channel lock, so a socket swap cannot interleave with a datagram send.
 */
#include "core/output/DataOutput.h"

#include <string>

#include "core/app/MainLog.h"
#include "core/app/WorkerNotice.h"
#include "core/output/SevenKEncoders.h"
#include "core/output/SourceRecords.h"
#include "core/status/Packers.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"

// The single instance that the rest of the program sends through.
CDataOutput g_dataOutput;

namespace {

using Id = OutputChannelId;

// Length of one server pass: the client is served for up to this long, and a failed listen waits
// this long before trying again, as the log text says.
constexpr uint32_t kServerPassMs = 50;

// Buffer sizes of the channels, in channel order.
constexpr uint32_t kChannelBufferBytes[kOutputChannelCount] = {
    65536,    // Bathymeter
    65536,    // ZorvikImage
    256,      // Gnss
    256,      // Att
    128,      // Sync
    256,      // Gyro
    8388608,  // WaterColumn (records are sent as stored, straight from the caller)
};

// Buffers of the records for the TCP client only.
constexpr uint32_t kTextRecordBufferBytes = 65536;
// SendClientRecord drops a record whose length equals or exceeds one of these sizes.
constexpr uint32_t kSmallRecordBufferBytes = 128;

// The order in which an apply opens the channels; the last TCP channel in it
// gives the listen port.
constexpr Id kOpenOrder[] = {Id::Bathymeter, Id::ZorvikImage, Id::Att, Id::Gyro, Id::Gnss, Id::Sync, Id::WaterColumn};

// Used only in the too-large log line; any id not matched above, including out-of-range values, is
// named WaterColumn.
const char* ChannelName(Id id) {
    switch (id) {
        case Id::Bathymeter: return "Bathymeter";
        case Id::ZorvikImage: return "ZorvikImage";
        case Id::Gnss: return "Gnss";
        case Id::Att: return "Att";
        case Id::Sync: return "Sync";
        case Id::Gyro: return "Gyro";
        default: return "WaterColumn";
    }
}

// Indexes the pointer-to-member table by the id's value, so the enum order must match that table's
// order.
const OutputChannel& ChannelConfig(const OutputConfig& c, Id id) {
    return c.*kOutputChannelsInRecordOrder[static_cast<std::size_t>(id)];
}

// Before the first apply: output on, target type 1, every channel TCP to
// 192.168.1.31:8000 with format 0; image and time channels off.
OutputConfig ConstructionConfig() {
    OutputConfig c;
    c.DataOutSwitch = 1;
    c.CfgType = 1;
    for (auto member : kOutputChannelsInRecordOrder) {
        OutputChannel& ch = c.*member;
        ch.bOn = 1;
        ch.uIp = platform::Ipv4FromOctets(192, 168, 1, 31);
        ch.uPort = CDataOutput::kDefaultListenPort;
        // Protocol 1 routes this channel to the TCP client in SendMessage and makes ApplyConfig
        // start the server.
        ch.eNetProtocol = 1;
        ch.eOutputProtocol = 0;
    }
    c.ZorvikImage.bOn = 0;
    c.Sync.bOn = 0;
    return c;
}

}  // namespace

// Only encoding channels own a buffer; WaterColumn gets none, and its size serves only as
// SendMessage's length limit.
CDataOutput::ChannelSender::ChannelSender(uint32_t bytes, bool encodes)
    : bufferBytes(bytes), buffer(encodes ? new uint8_t[bytes] : nullptr) {}

// Each index is cast to an Id, so kChannelBufferBytes must list the channels in enum order.
CDataOutput::CDataOutput() : m_config(ConstructionConfig()), m_client(kClientQueueBytes) {
    for (std::size_t i = 0; i < kOutputChannelCount; ++i)
        m_channels[i] = std::make_unique<ChannelSender>(kChannelBufferBytes[i], static_cast<Id>(i) != Id::WaterColumn);
}

// Stops the server thread before the members it uses are destroyed.
CDataOutput::~CDataOutput() { StopOutputServer(); }

DataOutputCounters CDataOutput::Counters() const {
    // The three counters are loaded one by one, so they are not a single consistent snapshot.
    return {m_datagramsTooLarge.load(), m_datagramsFailed.load(), m_client.DroppedMessages()};
}

// ---- configuration ----

CDataOutput::ChannelSettings CDataOutput::Settings(Id id) const {
    // A channel counts as on only when the master switch is 1 and its own bOn is nonzero; senders
    // work from this copy even if an apply runs meanwhile.
    std::lock_guard<std::mutex> lock(m_configLock);
    const OutputChannel& c = ChannelConfig(m_config, id);
    return {m_config.DataOutSwitch == 1 && c.bOn != 0, c.eNetProtocol, c.eOutputProtocol};
}

int32_t CDataOutput::CfgType() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.CfgType;
}

bool CDataOutput::ClientRecordsEnabled() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.DataOutSwitch == 1 && m_config.CfgType == 1;
}

void CDataOutput::ApplyConfig(OutputConfig config) {
    // m_applyLock serializes whole applies, so socket swaps and server restarts from two applies
    // cannot interleave; m_configLock is held only for the copy.
    std::lock_guard<std::mutex> apply(m_applyLock);
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        m_config = config;
    }
    const bool outputOn = config.DataOutSwitch == 1;
    bool anyTcp = false;
    for (Id id : kOpenOrder) {
        const OutputChannel& c = ChannelConfig(config, id);
        // A channel that is off, or any channel while output is off, is given an empty
        // OutputChannel instead of its configured one.
        OpenChannel(id, outputOn && c.bOn != 0 ? c : OutputChannel{});
        // The protocol is checked even for channels that are off, and the last TCP channel in
        // kOpenOrder sets the port: with Att on port 8000 and Gyro on 9000, both TCP, the server
        // listens on 9000.
        if (c.eNetProtocol == 1) {
            anyTcp = true;
            m_listenPort.store(c.uPort);
        }
    }
    // The server is stopped and started without any lock held: the stop waits
    // for the server thread, which takes the client lock.
    StopOutputServer();
    // The stop always runs, so a new apply that turns output off or drops TCP ends the server; a
    // restart makes the thread read the new port.
    if (outputOn && anyTcp) StartOutputServer();
}

void CDataOutput::OpenChannel(Id id, const OutputChannel& c) {
    ChannelSender& ch = Channel(id);
    UdpSocket fresh;
    // If Create fails, fresh holds no socket and the channel is left without one after the swap.
    if (c.bOn != 0 && fresh.Create() == 0) {  // "Creat Error" is shown, with no lock held
        platform::SetNonBlocking(fresh.sock);
        fresh.dest = {c.uIp, c.uPort};
    }
    // Takes the old socket out so that it closes after the lock is released, keeping senders
    // waiting only for the swap.
    platform::Socket previous;
    {
        std::lock_guard<std::mutex> lock(ch.lock);
        previous = std::move(ch.udp.sock);
        ch.udp.sock = std::move(fresh.sock);
        ch.udp.dest = fresh.dest;
    }
    // `previous` closes here, outside the channel lock.
}

// ---- server ----

void CDataOutput::StartOutputServer() {
    m_serverCtrl.Start([this](ThreadCtrl& ctrl) { OutputServerThreadProc(ctrl); });
}

void CDataOutput::StopOutputServer() { m_serverCtrl.Stop(); }

void CDataOutput::OutputServerThreadProc(ThreadCtrl& ctrl) {
    // The port is read once per thread start; a new port takes effect only through the restart in
    // ApplyConfig.
    const uint16_t port = m_listenPort.load();
    const platform::Ipv4Endpoint local{platform::kIpv4Any, port};
    platform::Socket listener;
    bool failing = false;
    while (ctrl.WaitForWork()) {
        if (!listener.IsValid()) {
            // While the listener is invalid, each pass tries to listen again, with a backlog of
            // 10.
            const platform::ListenFailure f = platform::TcpListen(listener, local, 10);
            if (f != platform::ListenFailure::None) {
                // Only the first failure of a run is logged and noticed; the flag clears after a
                // successful listen, so a later failure reports again.
                if (!failing) {
                    g_mainLog.WriteLine("Data output server cannot listen on port " + std::to_string(port) +
                                        "; trying again every 50 ms");
                    if (f == platform::ListenFailure::Create) PostWorkerNotice("Creat Error", "Tamsen");
                }
                failing = true;
                platform::SleepMs(kServerPassMs);
                continue;
            }
            failing = false;
        }
        // The pass serves the client for up to 50 ms, then looks for a new
        // connection.
        m_client.Serve(kServerPassMs);
        // A zero timeout makes this a poll, so a pass without a new connection goes straight back
        // to serving.
        platform::AcceptResult a = platform::Accept(listener, 0);
        if (!a.socket.IsValid()) continue;
        // The newest connection replaces the client; nothing is read from it.
        // The thread must keep serving: a refused buffer size is a notice.
        if (!m_client.Install(std::move(a.socket)))
            PostWorkerNotice("g_sockConn_SONARsetsockopt SO_RCVBUF: ", "Tamsen");
    }
    // Reached when WaitForWork returns false; the listener and the client are closed by the thread
    // that used them.
    if (listener.IsValid()) listener.ShutdownAndClose();
    m_client.Close();
}

// ---- the send step ----

void CDataOutput::SendMessage(Id id, int32_t protocol, const uint8_t* data, uint32_t length) {
    // Lengths of zero or at least the channel's buffer size are dropped without a count: a
    // 256-byte Gnss record is dropped, a 255-byte one is sent. Protocols other than 0 and 1 send
    // nothing.
    if (length == 0 || length >= Channel(id).bufferBytes) return;
    if (protocol == 0)
        SendDatagram(id, data, length);
    else if (protocol == 1)
        SendToClient(data, length);
}

void CDataOutput::SendDatagram(Id id, const uint8_t* data, uint32_t length) {
    ChannelSender& ch = Channel(id);
    // Every oversized message is counted, but exchange lets only the first one per channel reach
    // the log.
    if (length > kMaxDatagramBytes) {
        m_datagramsTooLarge.fetch_add(1);
        if (!ch.reportedTooLarge.exchange(true))
            g_mainLog.WriteLine(std::string("Data output: a ") + std::to_string(length) + "-byte message on channel " +
                                ChannelName(id) + " is larger than one UDP datagram and was not sent");
        return;
    }
    platform::IoResult r;
    {
        std::lock_guard<std::mutex> lock(ch.lock);
        // Sent under the channel lock, so OpenChannel cannot replace the socket or destination
        // during the send.
        r = platform::SendTo(ch.udp.sock, data, length, ch.udp.dest);
    }
    // Failed sends are only counted, never logged.
    if (!r.Ok()) m_datagramsFailed.fetch_add(1);
}

void CDataOutput::SendToClient(const uint8_t* data, uint32_t length) { m_client.Send(data, length); }

// ---- channel senders ----

void CDataOutput::SendBathymetry(const uint8_t* record) {
    const ChannelSettings s = Settings(Id::Bathymeter);
    if (!s.on) return;
    ChannelSender& ch = Channel(Id::Bathymeter);
    switch (s.format) {
        // Code 0 sends the record as stored, code 1 one encoded message, code 5 two messages that
        // reuse the buffer; detections are encoded only after the settings message encoded.
        case 0: SendMessage(Id::Bathymeter, s.protocol, record, RecordTotalLength(record)); break;
        case 1:
            if (EncodeBth0(record, ch.buffer.get(), ch.bufferBytes, ch.length)) SendEncoded(Id::Bathymeter, s.protocol);
            break;
        case 5:
            if (!Encode7kSonarSettings(record, ch.buffer.get(), ch.bufferBytes, ch.length)) break;
            SendEncoded(Id::Bathymeter, s.protocol);
            if (Encode7kDetections(record, ch.buffer.get(), ch.bufferBytes, ch.length))
                SendEncoded(Id::Bathymeter, s.protocol);
            break;
        default: break;
    }
}

void CDataOutput::SendImageStream(const uint8_t* record) {
    const ChannelSettings s = Settings(Id::ZorvikImage);
    if (!s.on) return;
    ChannelSender& ch = Channel(Id::ZorvikImage);
    if (s.format == 0) {
        SendMessage(Id::ZorvikImage, s.protocol, record, RecordTotalLength(record));
    } else if (s.format == 1) {
        if (!EncodeTpx0Header(record, ch.buffer.get(), ch.bufferBytes, ch.length)) return;
        SendEncoded(Id::ZorvikImage, s.protocol);
        bool more = true;
        // The encoder clears `more` after the last chunk, and ch.tpx0 carries its position between
        // chunks; a failed encode stops the loop early.
        while (more && EncodeTpx0Data(record, ch.buffer.get(), ch.bufferBytes, ch.length, more, ch.tpx0))
            SendEncoded(Id::ZorvikImage, s.protocol);
    }
}

void CDataOutput::SendWaterColumn(const uint8_t* record) {
    const ChannelSettings s = Settings(Id::WaterColumn);
    // Water column records go out only as stored and only to the TCP client.
    if (!s.on || s.format != 0 || s.protocol != 1) return;
    SendMessage(Id::WaterColumn, s.protocol, record, RecordTotalLength(record));
}

void CDataOutput::SendPosition(std::string_view sentence, const uint8_t* record) {
    const ChannelSettings s = Settings(Id::Gnss);
    if (!s.on) return;
    ChannelSender& ch = Channel(Id::Gnss);
    switch (s.format) {
        case 0: SendMessage(Id::Gnss, s.protocol, record, kGnssRecordLength); break;
        case 3:
            if (CopyPositionSentence(sentence, ch.buffer.get(), ch.bufferBytes, ch.length))
                SendEncoded(Id::Gnss, s.protocol);
            break;
        case 5:
            if (Encode7kPosition(record, ch.buffer.get(), ch.bufferBytes, ch.length)) SendEncoded(Id::Gnss, s.protocol);
            break;
        default: break;
    }
}

void CDataOutput::SendPositionText(const char* text, uint32_t length) {
    // Ignores the format and protocol codes and always sends a datagram, so SendMessage's buffer
    // limit does not apply, only the datagram size limit.
    if (!Settings(Id::Gnss).on || length == 0) return;
    SendDatagram(Id::Gnss, reinterpret_cast<const uint8_t*>(text), length);
}

void CDataOutput::SendAttitude(const uint8_t* record) {
    const ChannelSettings s = Settings(Id::Att);
    if (!s.on) return;
    ChannelSender& ch = Channel(Id::Att);
    switch (s.format) {
        case 0: SendMessage(Id::Att, s.protocol, record, kAttRecordLength); break;
        case 5:
            if (Encode7kAttitude(record, ch.buffer.get(), ch.bufferBytes, ch.length)) SendEncoded(Id::Att, s.protocol);
            break;
        case 8: {
            AttSample sample;
            sample.time = ReadAuxTimeStamp(record + kSensorRecordTimeOffset);
            sample.roll = platform::ReadF32LE(record + kAttRollOffset);
            sample.pitch = platform::ReadF32LE(record + kAttPitchOffset);
            sample.heave = platform::ReadF32LE(record + kAttHeaveOffset);
            // PackAttShort takes the buffer capacity in `room` and, on a zero return, leaves the
            // packed length there.
            uint32_t room = ch.bufferBytes;
            if (PackAttShort(ch.buffer.get(), room, sample) == 0) {
                ch.length = room;
                SendEncoded(Id::Att, s.protocol);
            }
            break;
        }
        default: break;
    }
}

void CDataOutput::SendAttitudeText(const AttSample& sample) {
    const ChannelSettings s = Settings(Id::Att);
    if (!s.on || (s.format != 2 && s.format != 6 && s.format != 7)) return;
    ChannelSender& ch = Channel(Id::Att);
    // Encoding runs for every sentence, even one then skipped, so the encoder state in ch.phoct
    // sees every sample.
    const bool encoded = EncodePhoct(sample, ch.buffer.get(), ch.bufferBytes, ch.length, ch.phoct);
    // Code 2 over UDP lets every second sentence through; the count runs for
    // every sentence, sent or not.
    const uint32_t count = ch.sentenceCount;
    // The count wraps from 99 to 0; since 100 is even, the every-second pattern continues across
    // the wrap.
    ch.sentenceCount = (count + 1) % 100;
    if (s.format == 2 && s.protocol == 0 && count % 2 != 0) return;
    if (encoded) SendEncoded(Id::Att, s.protocol);
}

void CDataOutput::SendSync(std::string_view sentence, const uint8_t* record) {
    const ChannelSettings s = Settings(Id::Sync);
    if (!s.on) return;
    ChannelSender& ch = Channel(Id::Sync);
    if (s.format == 0) {
        SendMessage(Id::Sync, s.protocol, record, kSyncRecordLength);
    } else if (s.format == 4) {
        // Code 4 copies the given sentence; other codes send nothing.
        if (CopyZdaSentence(sentence, ch.buffer.get(), ch.bufferBytes, ch.length)) SendEncoded(Id::Sync, s.protocol);
    }
}

void CDataOutput::SendHeading(const uint8_t* record) {
    const ChannelSettings s = Settings(Id::Gyro);
    if (!s.on) return;
    ChannelSender& ch = Channel(Id::Gyro);
    if (s.format == 0) {
        SendMessage(Id::Gyro, s.protocol, record, kGyroRecordLength);
    } else if (s.format == 5) {
        if (Encode7kHeading(record, ch.buffer.get(), ch.bufferBytes, ch.length)) SendEncoded(Id::Gyro, s.protocol);
    }
}

// ---- records for the TCP client only ----

void CDataOutput::SendClientRecord(const uint8_t* record, uint32_t bufferBytes) {
    const uint32_t length = RecordTotalLength(record);
    // A zero length or one at least the size limit is dropped: with the 128-byte limit, a 128-byte
    // record is not sent.
    if (length > 0 && length < bufferBytes) SendToClient(record, length);
}

void CDataOutput::SendRecordToClient(const uint8_t* record) {
    if (ClientRecordsEnabled()) SendClientRecord(record, kTextRecordBufferBytes);
}

void CDataOutput::SendSmallRecordToClient(const uint8_t* record) {
    if (ClientRecordsEnabled()) SendClientRecord(record, kSmallRecordBufferBytes);
}

// Unlike the two senders above, this and the sound speed sender skip the switch and CfgType check.
void CDataOutput::SendDeviceIdToClient(const uint8_t* record) { SendClientRecord(record, kSmallRecordBufferBytes); }

void CDataOutput::SendSoundSpeedToClient(const uint8_t* record) { SendClientRecord(record, kSmallRecordBufferBytes); }
