/*
 * Records are copied into a ring by Push under the push lock, and a background writer thread
 * drains the ring in passes, writes each record to the current file and flushes once after every
 * non-empty pass. Each new file gets a time-stamped name and begins with a fixed-size header built
 * from the stored header info. Opening, closing, moving and stopping all run under the push lock
 * and first wait until the writer has taken every committed record, so records queued before a
 * switch land in the old file. m_committed and m_taken, guarded by m_progressLock and its
 * condition variable, carry that handshake; the writer never takes the push lock, which is what
 * lets those waits finish.
 */
#include "core/recorders/Recorder.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "core/app/MainLog.h"
#include "platform/ByteOrder.h"
#include "platform/FileSystem.h"
#include "shared/PacketHeader.h"
#include "shared/RecordType.h"

CRecorder g_procRecorder;
CRecorder g_rawRecorder;

namespace {

namespace fs = std::filesystem;

// The writer's pause when its ring is empty: records that arrive meanwhile go
// out together in the next pass.
constexpr uint32_t kIdlePassMs = 10;
// The open file's stream buffer: the size of the writes the disk sees.
constexpr std::size_t kStreamBufferBytes = 4u << 20;

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a local copy, so the writer and other threads never share std::localtime's
    // static result.
    localtime_r(&now, &local);
    return local;
}

// Writes text into a field of `width` bytes: at most width - 1 characters and
// a terminating zero.
void WriteTextField(uint8_t* field, std::size_t width, const std::string& text) {
    // Width must be at least 1. With width 32 and a 40-character text, 31 characters are copied
    // and byte 31 is zero; the bytes after it keep the zeros set by BuildDataFileHeader's memset.
    const std::size_t n = std::min(text.size(), width - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

void WriteFileTag(uint8_t* tag, const std::string& extension) {
    // Any extension other than these two is tagged "000".
    const char* letters = extension == ".vrk" ? "VRK" : extension == ".ndf" ? "NDF" : "000";
    tag[0] = 0x0F;
    std::memcpy(tag + 1, letters, 3);
}

}  // namespace

void BuildDataFileHeader(uint8_t* out, const std::string& extension, const std::string& fileName,
                         const RecorderHeaderInfo& info) {
    std::memset(out, 0, kDataFileHeaderBytes);
    uint32_t room = kDataFileHeaderBytes;
    BuildPacketHeader(out, room, kDataFileHeaderBytes, REC_FILE_HEADER);
    WriteFileTag(out + kDfhOffTag, extension);
    std::memcpy(out + kDfhOffVersion, "0105", 4);
    platform::WriteU32LE(out + kDfhOffAllOnes, 0xFFFFFFFFu);
    WriteTextField(out + kDfhOffSoftwareName, 32, info.softwareName);
    WriteTextField(out + kDfhOffSoftwareVersion, 16, info.softwareVersion);
    WriteTextField(out + kDfhOffDeviceType, 32, info.deviceType);
    WriteTextField(out + kDfhOffFileName, 64, fileName);
    WriteTextField(out + kDfhOffDeviceId, 64, info.deviceId);
    WriteTextField(out + kDfhOffFirmwareVersion, 64, info.firmwareVersion);
    for (uint32_t i = 0; i < kHeaderSettingsWords; ++i)
        platform::WriteU32LE(out + kDfhOffWords + 4 * i, info.words[i]);
    platform::WriteU32LE(out + kDfhOffEndMark, kDataFileEndMark);
}

// Walks up to the nearest existing ancestor so that free space can be measured before the folder
// is created. For example, a folder two levels below an existing data root is measured at that
// root. A relative path with no existing part falls back to the current directory.
std::optional<uint64_t> FreeBytesNearFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path existing = folder;
    while (!existing.empty() && !fs::exists(existing, ec)) existing = existing.parent_path();
    if (existing.empty()) existing = ".";
    return platform::FreeDiskBytes(existing);
}

CRecorder::CRecorder() : m_freeSpace(FreeBytesNearFolder), m_localClock(LocalTimeNow) {}

CRecorder::~CRecorder() { Stop(); }

void CRecorder::SetFreeSpaceQuery(FreeSpaceQuery query) {
    std::lock_guard<std::mutex> lock(m_pushLock);
    // An empty query restores the disk-based default; the tests pass {} in this way to undo their
    // override.
    m_freeSpace = query ? std::move(query) : FreeSpaceQuery(FreeBytesNearFolder);
}

void CRecorder::SetLocalClock(LocalClock clock) {
    std::lock_guard<std::mutex> lock(m_pushLock);
    m_localClock = clock ? std::move(clock) : LocalClock(LocalTimeNow);
}

// Stop runs first, so a running writer and an open file are ended before the ring is set up again.
// Recording stays off until BeginRecording. The result is false when the ring or the thread cannot
// be set up.
bool CRecorder::Start(const std::string& folder, uint32_t ringCapacity, const std::string& extension) {
    Stop();
    std::lock_guard<std::mutex> lock(m_pushLock);
    m_bRecording = false;
    m_failed = false;
    if (!m_ring.InitRing(ringCapacity)) return false;
    if (!m_streamBuffer) m_streamBuffer = std::make_unique<char[]>(kStreamBufferBytes);
    {
        std::lock_guard<std::mutex> pathLock(m_csPath);
        m_strFolder = folder;
        m_strExt = extension;
    }
    {
        std::lock_guard<std::mutex> progress(m_progressLock);
        m_committed = 0;
        m_taken = 0;
    }
    m_quit.Reset();
    // Set before the thread starts and cleared if it fails; WaitForWriterLocked checks it so that
    // it never waits on a ring that no writer will drain.
    m_writerRunning = true;
    if (!m_writer.Start([this] { WriterProc(); }, platform::ThreadPriority::BelowNormal)) {
        m_writerRunning = false;
        return false;
    }
    return true;
}

// Order matters: stop accepting records, wait until the writer has taken the committed ones, close
// the file, and only then end the thread.
void CRecorder::Stop() {
    std::lock_guard<std::mutex> lock(m_pushLock);
    m_bRecording = false;
    WaitForWriterLocked();
    CloseFileLocked();
    if (!m_writer.Joinable()) return;
    m_quit.Set();
    m_writer.Join();
    m_writerRunning = false;
}

// m_committed grows only after the block is in the ring, under the progress lock, so the target
// that WaitForWriterLocked reads counts exactly the stored records. Refused records are only
// counted.
int32_t CRecorder::Push(const uint8_t* record, uint32_t size) {
    std::lock_guard<std::mutex> lock(m_pushLock);
    if (!m_bRecording.load()) return kPushNotRecording;
    uint32_t room = size;
    if (!PushBlock(m_ring, record, room)) {
        m_recordsRefused.fetch_add(1, std::memory_order_relaxed);
        return kPushRingFull;
    }
    std::lock_guard<std::mutex> progress(m_progressLock);
    ++m_committed;
    return kPushStored;
}

void CRecorder::SetHeaderInfo(const RecorderHeaderInfo& info) {
    std::lock_guard<std::mutex> lock(m_csHeader);
    m_headerInfo = info;
}

int32_t CRecorder::OpenNewFile() {
    std::lock_guard<std::mutex> lock(m_pushLock);
    return OpenNewFileLocked();
}

int32_t CRecorder::BeginRecording(const RecorderHeaderInfo& info) {
    std::lock_guard<std::mutex> lock(m_pushLock);
    SetHeaderInfo(info);
    const int32_t result = OpenNewFileLocked();
    // A failed open leaves recording off; the negative open code is returned to the caller.
    if (result >= 0) m_bRecording = true;
    return result;
}

void CRecorder::EndRecording() {
    std::lock_guard<std::mutex> lock(m_pushLock);
    m_bRecording = false;
    m_failed = false;
    WaitForWriterLocked();
    CloseFileLocked();
}

// When not recording, only the folder is stored and 0 is returned; the next BeginRecording uses
// it. When recording, the current file is drained and closed before the new one opens. If that
// open fails, recording stays off with m_failed set, so later pushes are refused and SaveEntryCode
// reports the error.
int32_t CRecorder::SetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_pushLock);
    {
        std::lock_guard<std::mutex> pathLock(m_csPath);
        m_strFolder = folder;
    }
    if (!m_bRecording.load()) return 0;
    m_bRecording = false;
    WaitForWriterLocked();
    CloseFileLocked();
    const int32_t result = OpenNewFileLocked();
    if (result >= 0) {
        m_bRecording = true;
    } else {
        m_failed = true;
    }
    return result;
}

std::string CRecorder::GetFilePath() {
    std::lock_guard<std::mutex> lock(m_csPath);
    return m_strFilePath;
}

int64_t CRecorder::GetFileLength() {
    std::lock_guard<std::mutex> lock(m_csFile);
    return m_nFilePos;
}

std::string CRecorder::NextFileName(const fs::path& folder) {
    const std::tm local = m_localClock();
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local) == 0) stamp[0] = 0;
    std::string ext;
    {
        std::lock_guard<std::mutex> lock(m_csPath);
        ext = m_strExt;
    }
    std::error_code ec;
    std::string name = std::string(stamp) + ext;
    // If "<stamp>.vrk" exists, "<stamp>_1.vrk" is tried, then "<stamp>_2.vrk", and so on. If
    // strftime fails, the stamp is empty and the names start at the extension.
    for (int n = 1; fs::exists(folder / name, ec); ++n) name = std::string(stamp) + "_" + std::to_string(n) + ext;
    return name;
}

// The checks run in this order: empty folder, unknown free space, free space below kMinFreeBytes,
// then create or verify the directory. So low space is reported before any directory is made.
int32_t CRecorder::OpenNewFileLocked() {
    std::string folderText;
    std::string ext;
    {
        std::lock_guard<std::mutex> lock(m_csPath);
        folderText = m_strFolder;
        ext = m_strExt;
    }
    if (folderText.empty()) return kOpenFolderError;
    const fs::path folder(folderText);
    const std::optional<uint64_t> freeBytes = m_freeSpace(folder);
    if (!freeBytes) return kOpenFolderError;
    if (*freeBytes < kMinFreeBytes) return kOpenLowSpace;
    std::error_code ec;
    if (!fs::exists(folder, ec) && !platform::CreateOneDirectory(folder)) return kOpenFolderError;
    if (!fs::is_directory(folder, ec)) return kOpenFolderError;

    const std::string name = NextFileName(folder);
    const std::string path = (folder / name).string();
    {
        std::lock_guard<std::mutex> lock(m_csPath);
        m_strFilePath = path;
    }
    RecorderHeaderInfo info;
    {
        std::lock_guard<std::mutex> lock(m_csHeader);
        info = m_headerInfo;
    }
    BuildDataFileHeader(m_header, ext, name, info);

    // Records still queued belong to the file that is open now.
    WaitForWriterLocked();
    std::lock_guard<std::mutex> fileLock(m_csFile);
    if (m_pFile) {
        platform::SyncFileToDisk(m_pFile);
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_nFilePos = 0;
    m_writeErrorReported = false;
    m_pFile = std::fopen(path.c_str(), "ab+");
    if (!m_pFile) return kOpenFolderError;
    // setvbuf must come before any other operation on the stream, so it follows fopen directly.
    std::setvbuf(m_pFile, m_streamBuffer.get(), _IOFBF, kStreamBufferBytes);
    const std::size_t written = std::fwrite(m_header, 1, kDataFileHeaderBytes, m_pFile);
    m_nFilePos = static_cast<int64_t>(written);
    // A short header write is logged but still counts as an open file; the position holds only the
    // bytes actually written.
    if (written != kDataFileHeaderBytes) ReportWriteErrorLocked();
    m_failed = false;
    return kOpenOk;
}

// The file is synced and closed, with failures logged. The position drops to 0, so the roll-over
// test sees no length until a new file opens.
void CRecorder::CloseFileLocked() {
    std::lock_guard<std::mutex> fileLock(m_csFile);
    if (!m_pFile) return;
    if (!platform::SyncFileToDisk(m_pFile)) ReportWriteErrorLocked();
    if (std::fclose(m_pFile) != 0) ReportWriteErrorLocked();
    m_pFile = nullptr;
    m_nFilePos = 0;
}

// Returns at once without a writer. Pushes cannot add to the target during the wait because the
// caller holds the push lock.
void CRecorder::WaitForWriterLocked() {
    if (!m_writerRunning.load()) return;
    std::unique_lock<std::mutex> progress(m_progressLock);
    const uint64_t target = m_committed;
    m_progressCv.wait(progress, [&] { return m_taken >= target; });
}

void CRecorder::ReportWriteErrorLocked() {
    m_writeErrors.fetch_add(1, std::memory_order_relaxed);
    // Every error is counted, but only the first one for each file is written to the main log;
    // opening a new file clears the flag.
    if (m_writeErrorReported) return;
    m_writeErrorReported = true;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_csPath);
        path = m_strFilePath;
    }
    g_mainLog.WriteLine("Record file write error: " + path);
}

void CRecorder::WriterProc() {
    for (;;) {
        // A quit seen before the pass ends the thread after it, so every record
        // committed before the quit is written.
        const bool quitting = m_quit.IsSignalled();
        WritePass();
        if (quitting) break;
        // Only an empty ring leads to a wait. A backlog is written pass after pass without pause,
        // and setting m_quit cuts the 10 ms wait short.
        if (m_ring.Count() == 0) m_quit.Wait(kIdlePassMs);
    }
}

bool CRecorder::WritePass() {
    // The count is read once: records pushed during the pass wait for the next pass, and each pass
    // flushes only once.
    const uint32_t count = m_ring.Count();
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* block = nullptr;
        uint32_t size = 0;
        if (!m_ring.PeekFront(block, size)) {
            g_mainLog.WriteLine("正常不会出现，获取待存储缓冲区地址失败！");
            break;
        }
        WriteBlock(block, size);
        // The block is popped only after it has been written, so its ring memory stays valid
        // during fwrite.
        m_ring.PopFront();
        {
            std::lock_guard<std::mutex> progress(m_progressLock);
            // m_taken grows after the write, so a waiter released by it knows the record has
            // reached the stream or was given up.
            ++m_taken;
        }
        m_progressCv.notify_all();
    }
    if (count > 0) {
        std::lock_guard<std::mutex> fileLock(m_csFile);
        FlushFileLocked();
    }
    return count > 0;
}

void CRecorder::WriteBlock(const uint8_t* block, uint32_t size) {
    std::lock_guard<std::mutex> fileLock(m_csFile);
    // Without a file the record is given up.
    if (!m_pFile) return;
    const std::size_t written = std::fwrite(block, 1, size, m_pFile);
    // The position advances by the bytes actually written, even on a short write.
    m_nFilePos += static_cast<int64_t>(written);
    if (written != size) {
        ReportWriteErrorLocked();
        return;
    }
    m_recordsWritten.fetch_add(1, std::memory_order_relaxed);
}

void CRecorder::FlushFileLocked() {
    if (m_pFile && std::fflush(m_pFile) != 0) ReportWriteErrorLocked();
}
