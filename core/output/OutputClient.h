// The one TCP client of the output server and its outgoing queue.
//
// A survey program reads a byte stream and finds every message by its own
// framing, so it must only ever receive whole messages. Producers hand over
// whole messages; what the socket does not take at once waits in a bounded
// queue and goes out, before anything newer, as the socket takes it. A
// message that does not fit the queue's free room is dropped whole and
// counted; a producer never waits for the client.
//
// The output server thread owns the socket: it installs a new client, closes
// the one it replaces or one whose connection broke, and drains the queue when
// the socket can take more. Producers only write to it, under the client lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/Event.h"
#include "platform/LargeBuffer.h"
#include "platform/Socket.h"

class COutputClient {
public:
    // The queue holds at most queueBytes of messages.
    explicit COutputClient(std::size_t queueBytes);

    // What became of a message.
    enum class Outcome {
        Sent,      // written to the socket, wholly or in part with the rest queued
        NoClient,  // no client connected (or its connection broke)
        Dropped,   // the queue had no room for the whole message
    };
    // Hands one whole message to the client. Never blocks.
    Outcome Send(const uint8_t* data, std::size_t len);

    // ---- for the output server thread ----
    // Installs a newly accepted connection with an empty queue, non-blocking
    // and with 65,536-byte receive and send buffers; the previous client is
    // shut down and closed. False when a buffer size was refused (the client
    // is installed all the same).
    bool Install(platform::Socket socket);
    // Shuts down and closes the client, discarding what it had queued.
    void Close();
    // One pass of serving the client, at most timeoutMs long: with bytes
    // queued, waits until the client can take more and writes what it takes;
    // otherwise waits until a producer queues some. A client whose connection
    // broke is closed here.
    void Serve(int timeoutMs);

    bool Connected() const;
    std::size_t QueuedBytes() const;
    // Messages dropped because the queue was full, over the object's life.
    uint64_t DroppedMessages() const { return m_dropped.load(); }

private:
    // Writes queued bytes until the socket takes no more. Lock held.
    void FlushLocked();
    void AppendLocked(const uint8_t* data, std::size_t len);
    void ClearQueueLocked() { m_head = m_used = 0; }

    mutable std::mutex m_lock;  // the client lock: socket, queue, broken flag
    platform::Socket m_socket;
    bool m_broken = false;      // a write failed: nothing more is written, the server closes it
    bool m_loggedDrop = false;  // the first dropped message of this client was logged
    platform::LargeBuffer m_queue;
    std::size_t m_head = 0;     // first queued byte
    std::size_t m_used = 0;     // queued bytes
    std::atomic<uint64_t> m_dropped{0};
    // Set when a message left bytes queued or the connection broke, so the
    // server thread takes over at once.
    platform::Event m_serveNeeded{platform::ResetMode::Auto};
};
