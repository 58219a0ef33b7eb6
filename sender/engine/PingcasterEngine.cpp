/*
 * Replays a recorded raw file over the simulation links. A sender thread, started in the
 * constructor, reads the open file a chunk at a time into a framed reader. It sends each usable
 * record's payload to its stream's link and waits the set interval between chunks. Command methods
 * change state that the thread reads. m_fileLock guards the file handle, position and size,
 * m_controlsLock the control snapshot, and m_infoLock the device-info line. Each control change
 * goes through UpdateControls, which sends the owner a notice to read Controls() back.
 */
#include "sender/engine/PingcasterEngine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/NumFormat.h"
#include "shared/RecordType.h"

namespace pingcaster {

namespace {

constexpr int kMaxSleepMs = 1000;  // a stop is seen within a second whatever the interval
constexpr auto kLinkLabelPeriod = std::chrono::seconds(1);
constexpr std::size_t kDeviceInfoStartBytes = 32;  // what Start sends of the line

}  // namespace

// The playback reader and the device-info scan both use this configuration, so both check the
// record version and hold at most kMaxHeldBytes per record.
FramedReaderConfig RawFileReaderConfig()
{
    FramedReaderConfig config;
    config.bufferBytes = kFrameBufferBytes;
    config.maxRecordBytes = kMaxHeldBytes;
    config.checkVersion = true;
    return config;
}

CPingcasterEngine::CPingcasterEngine(EngineCallbacks callbacks, SimulationEndpoints endpoints)
    : m_callbacks(std::move(callbacks)),
      m_links(endpoints, m_callbacks.message),
      m_frames(RawFileReaderConfig())
{
    // The thread starts last, after every member it reads is constructed.
    m_sendCtrl.Start([this](ThreadCtrl& ctrl) { SendThreadProc(ctrl); });
}

CPingcasterEngine::~CPingcasterEngine()
{
    Close();
}

void CPingcasterEngine::Close()
{
    // The exchange makes a second Close, from the destructor after an explicit Close, return at
    // once.
    if (m_closed.exchange(true))
        return;
    // Waking first cuts short a wait of up to kMaxSleepMs, so Stop does not wait out the interval.
    m_wake.Set();
    m_sendCtrl.Stop();
    std::lock_guard<std::mutex> guard(m_fileLock);
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

PingcasterControls CPingcasterEngine::Controls() const
{
    std::lock_guard<std::mutex> guard(m_controlsLock);
    return m_controls;
}

void CPingcasterEngine::UpdateControls(const std::function<void(PingcasterControls&)>& change)
{
    {
        std::lock_guard<std::mutex> guard(m_controlsLock);
        change(m_controls);
    }
    // The notice is sent after the lock is released, so a callback that calls Controls() directly
    // does not block on the same mutex.
    Notify(EngineNotice::ControlsChanged);
}

void CPingcasterEngine::Notify(EngineNotice notice)
{
    if (m_callbacks.notify)
        m_callbacks.notify(notice);
}

void CPingcasterEngine::Message(const std::string& text)
{
    if (m_callbacks.message)
        m_callbacks.message(text);
}

std::string CPingcasterEngine::DeviceInfoLine() const
{
    std::lock_guard<std::mutex> guard(m_infoLock);
    // The length stops at the first NUL or at kDeviceInfoBytes, so a line filling the whole buffer
    // is still bounded.
    return std::string(reinterpret_cast<const char*>(m_deviceInfo),
                       strnlen(reinterpret_cast<const char*>(m_deviceInfo), kDeviceInfoBytes));
}

// --- connection ---------------------------------------------------------------

bool CPingcasterEngine::ConnectSimulation()
{
    // Reset is enabled before connecting, so it stays usable even when some link fails to come up.
    UpdateControls([](PingcasterControls& c) { c.reset = true; });
    const bool allUp = m_links.ConnectSimulation();
    if (!allUp)
        return false;
    UpdateControls([](PingcasterControls& c) {
        c.browse = true;
        c.apply = true;
        c.interval = true;
    });
    // Reopening the chosen file now lets the device-info scan run with the Cmd link up.
    if (m_fileChosen && m_index >= 0 && m_index < static_cast<int>(m_files.size())) {
        m_path = m_folder + m_files[m_index];
        OpenRecordFile();
    }
    return true;
}

void CPingcasterEngine::ResetSimulation()
{
    m_links.ResetSimulation();
    if (m_fileChosen) {
        // Sending stops only once a file has been chosen; before that Start is left alone.
        m_sending = false;
        UpdateControls([](PingcasterControls& c) {
            c.start = true;
            c.pause = false;
        });
    }
}

// --- files ----------------------------------------------------------------------

void CPingcasterEngine::ShowFileEntry()
{
    // The entry is one-based: index 2 of 5 files shows "3/5".
    const std::string text = platform::FormatC("%d/%d", m_index + 1, static_cast<int>(m_files.size()));
    UpdateControls([&](PingcasterControls& c) {
        c.indexText = text;
        c.path = m_path;
    });
}

void CPingcasterEngine::BrowseFile(const std::string& path)
{
    const std::filesystem::path chosen(path);
    m_path = path;
    m_folder = chosen.parent_path().string();
    // A separator is appended so that m_folder + name forms a path for Previous and Next.
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
    m_files = ListRecordFiles(chosen.parent_path());
    m_index = FindFileIndex(m_files, chosen.filename().string());
    const int count = static_cast<int>(m_files.size());
    // With 3 files and the third chosen, index 2 gives last true, so Previous is on and Next is
    // off.
    const bool last = count > 0 && m_index == count - 1;
    UpdateControls([&](PingcasterControls& c) {
        c.previous = last || m_index > 0;
        c.next = !last;
    });
    ShowFileEntry();
    OpenRecordFile();
    // The flag is set even when the open failed, so ConnectSimulation and ResetSimulation still
    // act on this file.
    m_fileChosen = true;
}

void CPingcasterEngine::Previous()
{
    if (m_files.empty())
        return;
    --m_index;
    // Stepping back from index 1 lands on 0 and disables Previous; from 0 the index would be -1
    // and is put back to 0.
    const bool more = m_index > 0;
    if (!more)
        m_index = 0;
    UpdateControls([&](PingcasterControls& c) {
        c.previous = more;
        c.next = true;
    });
    m_path = m_folder + m_files[m_index];
    ShowFileEntry();
    OpenRecordFile();
}

void CPingcasterEngine::Next()
{
    if (m_files.empty())
        return;
    const int last = static_cast<int>(m_files.size()) - 1;
    ++m_index;
    // With 3 files, stepping from index 1 reaches 2 = last, which disables Next; a further step is
    // clamped back to 2.
    const bool atEnd = m_index >= last;
    if (atEnd)
        m_index = last;
    UpdateControls([&](PingcasterControls& c) {
        c.next = !atEnd;
        c.previous = true;
    });
    m_path = m_folder + m_files[m_index];
    ShowFileEntry();
    OpenRecordFile();
}

void CPingcasterEngine::OpenRecordFile()
{
    // Sending stops before the old file closes, so the sender thread cannot pick up a half-opened
    // file.
    m_sending = false;
    std::unique_lock<std::mutex> file(m_fileLock);
    m_position = 0;
    if (m_file)
        std::fclose(m_file);
    m_file = std::fopen(m_path.c_str(), "rb");
    if (!m_file) {
        // The lock is released before the callbacks run, so the sender thread, which takes the
        // same lock, is not held up by them.
        file.unlock();
        UpdateControls([](PingcasterControls& c) {
            c.start = false;
            c.pause = false;
        });
        Message("Open File Err!");
        return;
    }
    std::error_code ec;
    // A size that cannot be read counts as 0; SendOneChunk then treats the file as finished and
    // ProgressPercent shows 0.
    m_fileSize = std::filesystem::file_size(m_path, ec);
    if (ec)
        m_fileSize = 0;
    uint8_t header[kFileHeaderBytes];
    const std::size_t got = std::fread(header, 1, sizeof header, m_file);
    // The check is given the byte count, so a file shorter than the header fails here too.
    if (!IsPlayableFileHeader(header, got)) {
        file.unlock();
        UpdateControls([](PingcasterControls& c) {
            c.start = false;
            c.pause = false;
            c.slider = false;
            c.sliderPos = 0;
        });
        Message("File Format Err!");
        return;
    }
    bool missingInfo = false;
    // The device line is only searched for while the Cmd link is up, since it is sent on that
    // link.
    if (m_links.LinkUp(Link::Cmd)) {
        ScanDeviceInfo();
        missingInfo = !m_lineFound;
        if (missingInfo)
            m_scanFinished = false;
    }
    // Playback restarts from the first byte wherever the header read or the scan left the file.
    std::fseek(m_file, 0, SEEK_SET);
    file.unlock();
    m_lastSliderPos = 0;
    UpdateControls([&](PingcasterControls& c) {
        c.start = !m_sending;
        c.pause = m_sending;
        c.slider = true;
        c.sliderPos = 0;
    });
    // The message comes after the controls are updated, so the file is already playable when it
    // shows.
    if (missingInfo)
        Message("未查询到设备型号和固件版本");
}

// Runs with the file lock held, from just behind the file header.
void CPingcasterEngine::ScanDeviceInfo()
{
    // The scan uses its own reader, so the playback reader m_frames keeps nothing from it.
    m_lineFound = false;
    m_scanFinished = false;
    CFramedReader scan(RawFileReaderConfig());
    while (!m_lineFound) {
        const std::size_t n = ReadChunk(scan, m_file);
        FramedRecord rec;
        while (!m_lineFound && scan.Next(rec)) {
            // Only unflagged command records can carry the device line.
            if (rec.recordType != REC_RAW_CMD || rec.DropFlag() || rec.SkipFlag())
                continue;
            const char* text = reinterpret_cast<const char*>(rec.Payload());
            std::string line;
            // The text is bounded by strnlen over the payload size, so a payload without a NUL is
            // still read within its bytes.
            if (FindDeviceInfo(std::string_view(text, strnlen(text, rec.PayloadBytes())), line)) {
                {
                    std::lock_guard<std::mutex> guard(m_infoLock);
                    // The buffer is zeroed first, so DeviceInfoLine's strnlen ends at the new
                    // line's length.
                    std::memset(m_deviceInfo, 0, sizeof m_deviceInfo);
                    std::memcpy(m_deviceInfo, line.data(), line.size());
                }
                m_lineFound = true;
                SendDeviceInfoLine(line.size());
            }
        }
        // A read returning zero ends the scan even when no line was found.
        if (n == 0)
            break;
    }
    m_scanFinished = true;
}

void CPingcasterEngine::SendDeviceInfoLine(std::size_t bytes)
{
    uint8_t copy[kDeviceInfoBytes];
    {
        std::lock_guard<std::mutex> guard(m_infoLock);
        // The line is copied under the lock and sent outside it, so a slow send does not block
        // DeviceInfoLine.
        std::memcpy(copy, m_deviceInfo, sizeof copy);
    }
    m_links.SendPayload(Link::Cmd, copy, std::min(bytes, sizeof copy));
}

// --- playing --------------------------------------------------------------------

void CPingcasterEngine::Start()
{
    m_sending = true;
    // On Start only the line's first kDeviceInfoStartBytes, at most the buffer's size, are sent
    // again.
    SendDeviceInfoLine(kDeviceInfoStartBytes);
    UpdateControls([](PingcasterControls& c) {
        c.start = false;
        c.pause = true;
    });
    // The wake makes the thread send its first chunk without waiting out the current interval.
    m_wake.Set();
}

void CPingcasterEngine::Pause()
{
    m_sending = false;
    UpdateControls([](PingcasterControls& c) {
        c.start = true;
        c.pause = false;
    });
}

void CPingcasterEngine::ApplyInterval(int intervalMs)
{
    // A negative interval becomes 0, which makes the sender thread loop with no wait between
    // chunks.
    m_intervalMs = std::max(0, intervalMs);
    UpdateControls([&](PingcasterControls& c) { c.intervalMs = m_intervalMs; });
    m_wake.Set();
}

void CPingcasterEngine::HoldSlider()
{
    // While held, SendOneChunk sends no progress notices, so the slider is not moved under the
    // user.
    m_sliderHeld = true;
}

void CPingcasterEngine::ReleaseSlider(int position)
{
    m_sliderHeld = false;
    position = std::clamp(position, 0, 100);
    // Releasing where the last progress update put the slider does not seek; ProgressPercent keeps
    // m_lastSliderPos current.
    if (position == m_lastSliderPos)
        return;
    m_lastSliderPos = position;
    std::lock_guard<std::mutex> guard(m_fileLock);
    // For a 2,000,000-byte file at 25, the offset is 500,000 bytes.
    const auto offset = static_cast<uint64_t>(static_cast<double>(m_fileSize) * position / 100.0);
    m_position = offset;
    if (m_file)
        fseeko(m_file, static_cast<off_t>(offset), SEEK_SET);
}

int CPingcasterEngine::ProgressPercent()
{
    uint64_t position;
    uint64_t size;
    {
        std::lock_guard<std::mutex> guard(m_fileLock);
        position = m_position;
        size = m_fileSize;
    }
    // Position 750 of a 3000-byte file gives 25; a size of 0 gives 0 rather than dividing.
    const int p = size == 0 ? 0 : static_cast<int>(static_cast<double>(position) * 100.0 / static_cast<double>(size));
    m_lastSliderPos = p;
    UpdateControls([&](PingcasterControls& c) { c.sliderPos = p; });
    return p;
}

void CPingcasterEngine::SendThreadProc(ThreadCtrl& ctrl)
{
    auto stamp = std::chrono::steady_clock::now();
    while (ctrl.WaitForWork()) {
        m_links.PollLinkStates();
        const auto now = std::chrono::steady_clock::now();
        // The link label is checked at most once a second and only updated when it changes, to
        // avoid a notice on every pass.
        if (now - stamp >= kLinkLabelPeriod) {
            const bool linked = m_links.SonarAndAuxUp();
            if (linked != Controls().linked)
                UpdateControls([&](PingcasterControls& c) { c.linked = linked; });
            stamp = now;
        }
        if (m_sending)
            SendOneChunk();
        // An interval of 10 waits 10 ms; 5000 is cut to 1000, so Close and new intervals are seen
        // within a second.
        const int sleepMs = std::min(m_intervalMs.load(), kMaxSleepMs);
        if (sleepMs > 0)
            m_wake.Wait(static_cast<uint32_t>(sleepMs));
    }
    // The sonar and aux links are closed on the thread that polled them, once WaitForWork reports
    // the stop.
    m_links.CloseSonarAndAux();
}

void CPingcasterEngine::SendOneChunk()
{
    bool atEnd = false;
    std::size_t got = 0;
    {
        std::lock_guard<std::mutex> guard(m_fileLock);
        // At the end of the file, or with no file open, the file is rewound so the next Start
        // plays from the beginning.
        if (!m_file || m_position >= m_fileSize) {
            atEnd = true;
            m_position = 0;
            if (m_file)
                std::fseek(m_file, 0, SEEK_SET);
        } else {
            got = ReadChunk(m_frames, m_file);
            m_position += got;
        }
    }
    if (atEnd) {
        m_sending = false;
        // The Progress notice makes the dialog read the reset position of 0, and the update that
        // follows turns Start back on.
        Notify(EngineNotice::Progress);
        UpdateControls([](PingcasterControls& c) {
            c.start = true;
            c.pause = false;
        });
        return;
    }
    // A read that returns nothing leaves sending on and tries again on the next pass.
    if (got == 0)
        return;
    SendFrames();
    if (!m_sliderHeld)
        Notify(EngineNotice::Progress);
}

void CPingcasterEngine::SendFrames()
{
    FramedRecord rec;
    // Only records that are complete in the reader are taken; a partial record stays there for the
    // next chunk.
    while (m_frames.Next(rec)) {
        RawStream stream;
        // Flagged records, empty payloads and types that map to no raw stream are passed over.
        if (rec.SkipFlag() || rec.DropFlag() || rec.PayloadBytes() == 0 || !RawStreamOf(rec.recordType, stream))
            continue;
        // The byte count adds whatever SendPayload reports for each record.
        m_sentBytes += m_links.SendPayload(stream, rec.Payload(), rec.PayloadBytes());
    }
}

}  // namespace pingcaster
