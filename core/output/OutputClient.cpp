/*
 * Keeps whole messages flowing to one TCP client without a producer ever waiting. Send writes
 * straight to the socket when nothing is queued; otherwise it appends behind the queued bytes in a
 * ring buffer and flushes from its head, so bytes leave in the order they were handed over.
 * m_serveNeeded wakes the server thread's Serve, which closes a broken client, waits for the
 * socket to take more and flushes, or sleeps until woken. Install and Close swap the socket under
 * the lock, empty the queue and shut the old socket down outside the lock.
 */
#include "core/output/OutputClient.h"

#include <algorithm>
#include <cstring>

#include "core/app/MainLog.h"

namespace {

constexpr int kClientSocketBufferBytes = 65536;

}  // namespace

// The buffer's Size() is the ring's capacity for the object's whole life.
COutputClient::COutputClient(std::size_t queueBytes) { m_queue.Allocate(queueBytes); }

COutputClient::Outcome COutputClient::Send(const uint8_t* data, std::size_t len) {
    // The log decision leaves the locked block, so the log line is written without holding the
    // client lock.
    bool firstDrop = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A broken client takes nothing more; Send reports NoClient until Serve closes it.
        if (!m_socket.IsValid() || m_broken) return Outcome::NoClient;
        // Room for the whole message is checked before a byte of it is written,
        // so a message is either sent whole or not at all.
        if (len > m_queue.Size() - m_used) {
            m_dropped.fetch_add(1);
            // Install resets m_loggedDrop, so each new client logs at most one drop line.
            firstDrop = !m_loggedDrop;
            m_loggedDrop = true;
        } else if (m_used == 0) {
            // Nothing older is waiting, so writing directly keeps the order.
            const platform::IoResult r = platform::Send(m_socket, data, len);
            // WouldBlock only means the socket is full: sent stays 0 and the whole message is
            // queued. Any other error breaks the client and the message is not queued.
            if (!r.Ok() && r.error != platform::SockErr::WouldBlock) {
                m_broken = true;
                m_serveNeeded.Set();
                return Outcome::NoClient;
            }
            const std::size_t sent = r.Ok() ? r.bytes : 0;
            // A 30000-byte message of which the socket took 10000 queues the other 20000; it fits
            // because the queue was empty and len passed the room check.
            AppendLocked(data + sent, len - sent);
            if (m_used > 0) m_serveNeeded.Set();
            return Outcome::Sent;
        } else {
            // The new message goes behind the queued bytes before the flush, so older bytes still
            // leave first.
            AppendLocked(data, len);
            FlushLocked();
            if (m_broken || m_used > 0) m_serveNeeded.Set();
            return m_broken ? Outcome::NoClient : Outcome::Sent;
        }
    }
    if (firstDrop)
        g_mainLog.WriteLine("Data output: the TCP client takes data too slowly; whole messages are being dropped");
    return Outcome::Dropped;
}

void COutputClient::AppendLocked(const uint8_t* data, std::size_t len) {
    const std::size_t cap = m_queue.Size();
    // Tail is one past the last queued byte. With a capacity of 100, m_head 90 and m_used 5, tail
    // is 95; appending 10 bytes copies 5 to 95..99 and 5 to 0..4.
    std::size_t tail = (m_head + m_used) % cap;
    while (len > 0) {
        const std::size_t n = std::min(len, cap - tail);
        std::memcpy(m_queue.Data() + tail, data, n);
        m_used += n;
        data += n;
        len -= n;
        tail = 0;
    }
}

void COutputClient::FlushLocked() {
    const std::size_t cap = m_queue.Size();
    while (m_used > 0) {
        // Each send reaches at most the buffer's end; wrapped bytes go on the next pass once
        // m_head is back at 0.
        const std::size_t n = std::min(m_used, cap - m_head);
        const platform::IoResult r = platform::Send(m_socket, m_queue.Data() + m_head, n);
        if (!r.Ok()) {
            // WouldBlock keeps the queue for the next Serve; any other error breaks the client and
            // discards what it queued.
            if (r.error != platform::SockErr::WouldBlock) {
                m_broken = true;
                ClearQueueLocked();
            }
            return;
        }
        m_head = (m_head + r.bytes) % cap;
        m_used -= r.bytes;
        if (r.bytes < n) return;  // the socket is full for now
    }
    // With the queue empty, later messages start at the buffer's start.
    m_head = 0;
}

bool COutputClient::Install(platform::Socket socket) {
    // The socket is made non-blocking before producers can see it.
    platform::SetNonBlocking(socket);
    bool sized = platform::SetRecvBufferSize(socket, kClientSocketBufferBytes);
    // The send size is tried even when the receive size was refused; false if either failed.
    sized = platform::SetSendBufferSize(socket, kClientSocketBufferBytes) && sized;
    platform::Socket previous;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        previous = std::move(m_socket);
        m_socket = std::move(socket);
        m_broken = false;
        m_loggedDrop = false;
        // Queued bytes belonged to the previous stream; a new client must start at a message
        // boundary.
        ClearQueueLocked();
    }
    if (previous.IsValid()) previous.ShutdownAndClose();
    return sized;
}

void COutputClient::Close() {
    platform::Socket previous;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        previous = std::move(m_socket);
        m_broken = false;
        ClearQueueLocked();
    }
    if (previous.IsValid()) previous.ShutdownAndClose();
}

void COutputClient::Serve(int timeoutMs) {
    bool broken = false;
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The flags are read under the lock and acted on without it, since Close takes the lock
        // itself and WaitWritable can last timeoutMs.
        broken = m_socket.IsValid() && m_broken;
        queued = m_socket.IsValid() && m_used > 0;
    }
    if (broken) {
        Close();
    } else if (queued) {
        // Only this (the server) thread replaces or closes the socket, so it
        // can wait on it without the lock while producers keep queueing.
        platform::WaitWritable(m_socket, timeoutMs);
        std::lock_guard<std::mutex> lock(m_lock);
        FlushLocked();
    } else {
        // The auto-reset event wakes one pass per Set, and the wait ends after timeoutMs even with
        // no Set.
        m_serveNeeded.Wait(static_cast<uint32_t>(timeoutMs));
    }
}

bool COutputClient::Connected() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // A broken connection counts as disconnected even before Serve closes it.
    return m_socket.IsValid() && !m_broken;
}

std::size_t COutputClient::QueuedBytes() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_used;
}
