/*
 * Splits a raw recording into its three stream files on a worker thread that the constructor
 * starts. OpenInput runs on the owner's thread: it checks the header, opens the outputs and sets
 * m_run. The worker then calls SplitOneChunk over and over. Each call reads one chunk under
 * m_lock, writes the payload of every complete raw record to its stream's file and reports the
 * percent. When the bytes read reach the file size, the split stops and closes the files.
 */
#include "sender/engine/RawSplitter.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "sender/engine/PingcasterEngine.h"
#include "sender/engine/RecordFiles.h"

namespace pingcaster {

namespace {

// Indexed by the RawStream value, so Sonar (0) writes to ".sonarOri" and reports its own open
// error.
constexpr const char* kOutputExt[3] = {".sonarOri", ".auxOri", ".cmdOri"};
constexpr const char* kOutputError[3] = {"Open sonarOri File Err!", "Open auxOri File Err!",
                                         "Open cmdOri File Err!"};
constexpr auto kIdlePause = std::chrono::milliseconds(50);

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

}  // namespace

// For example, "rec/12.ndf" with ".sonarOri" gives "rec/12.sonarOri", while "rec/12.dat" gives
// "rec/12.dat.sonarOri".
std::string SplitOutputPath(const std::string& input, const char* ext)
{
    std::filesystem::path p(input);
    if (p.extension() == ".ndf")
        p.replace_extension();
    return p.string() + ext;
}

CRawSplitter::CRawSplitter(Callbacks callbacks)
    : m_callbacks(std::move(callbacks)), m_frames(RawFileReaderConfig())
{
    m_ctrl.Start([this](ThreadCtrl& ctrl) { SplitThreadProc(ctrl); });
}

CRawSplitter::~CRawSplitter()
{
    Close();
}

void CRawSplitter::Close()
{
    if (m_closed.exchange(true))
        return;
    m_run = false;
    m_ctrl.Stop();
    std::lock_guard<std::mutex> guard(m_lock);
    CloseFilesLocked();
}

void CRawSplitter::CloseFilesLocked()
{
    if (m_input)
        std::fclose(m_input);
    m_input = nullptr;
    for (std::FILE*& out : m_outputs) {
        if (out)
            std::fclose(out);
        out = nullptr;
    }
}

bool CRawSplitter::OpenInput(const std::string& path)
{
    auto fail = [&](const char* text) {
        if (m_callbacks.message)
            m_callbacks.message(text);
        return false;
    };
    // Cleared before the lock is taken, so once the worker releases m_lock its next chunk finds no
    // split to continue; taking the lock then waits for any chunk in progress.
    m_run = false;
    std::unique_lock<std::mutex> guard(m_lock);
    CloseFilesLocked();
    m_done = 0;
    m_frames.Clear();  // a new file starts with nothing held
    m_input = std::fopen(path.c_str(), "rb");
    if (!m_input)
        return guard.unlock(), fail("Open File Err!");
    std::error_code ec;
    m_size = std::filesystem::file_size(path, ec);
    uint8_t header[kFileHeaderBytes];
    const std::size_t got = std::fread(header, 1, sizeof header, m_input);
    // A file shorter than the 4096-byte header, or whose size cannot be read, fails the same way
    // as a wrong tag.
    if (ec || !IsPlayableFileHeader(header, got)) {
        CloseFilesLocked();
        return guard.unlock(), fail("File Format Err!");
    }
    // Back to the start: the header bytes also go through the frame reader, which finds the first
    // record by its magic.
    std::fseek(m_input, 0, SEEK_SET);
    for (int i = 0; i < kOutputs; ++i) {
        const std::string out = SplitOutputPath(path, kOutputExt[i]);
        // An output path that resolves to the input itself is refused, so the input is never
        // opened for writing.
        if (SameFile(out, path) || !(m_outputs[i] = std::fopen(out.c_str(), "wb"))) {
            CloseFilesLocked();
            return guard.unlock(), fail(kOutputError[i]);
        }
    }
    m_run = true;
    return true;
}

int CRawSplitter::ProgressPercent() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ProgressPercentLocked();
}

int CRawSplitter::ProgressPercentLocked() const
{
    if (m_size == 0)
        return 0;
    // Example: 32,768 of 65,536 bytes gives 50; if the file grew, the bytes read can pass the size
    // taken at open, hence the cap.
    const auto p = static_cast<int>(static_cast<double>(m_done) * 100.0 / static_cast<double>(m_size));
    return p > 100 ? 100 : p;
}

void CRawSplitter::SplitThreadProc(ThreadCtrl& ctrl)
{
    while (ctrl.WaitForWork()) {
        // An idle worker sleeps 50 ms between checks instead of spinning.
        if (!m_run || !SplitOneChunk())
            std::this_thread::sleep_for(kIdlePause);
    }
}

// One chunk of the input through the splitter. False when there was nothing to do.
bool CRawSplitter::SplitOneChunk()
{
    int percent = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_run || !m_input)
            return false;
        if (m_done >= m_size) {
            // Finished: the bytes of a record cut by the end of the file are not written.
            m_run = false;
            m_done = 0;
            CloseFilesLocked();
            return false;
        }
        const std::size_t got = ReadChunk(m_frames, m_input);
        // Zero bytes read before the size is reached ends the split on the next call, through the
        // finished branch above.
        if (got == 0) {
            m_done = m_size;  // the file shrank under us: finish
        } else {
            m_done += got;
            SplitFramesToFiles();
        }
        // Taken now: the split may finish (and reset its count) before the
        // owner looks, and the bar keeps the last value reported.
        percent = ProgressPercentLocked();
    }
    if (m_callbacks.progress)
        m_callbacks.progress(percent);
    return true;
}

void CRawSplitter::SplitFramesToFiles()
{
    FramedRecord rec;
    while (m_frames.Next(rec)) {
        RawStream stream;
        // Records flagged to skip or drop, empty payloads and non-raw record types go to no
        // output.
        if (rec.SkipFlag() || rec.DropFlag() || rec.PayloadBytes() == 0 || !RawStreamOf(rec.recordType, stream))
            continue;
        std::fwrite(rec.Payload(), 1, rec.PayloadBytes(), m_outputs[static_cast<int>(stream)]);
    }
}

}  // namespace pingcaster
