// CRecorder: one kind of recorded file (processed ".vrk" or raw ".ndf").
//
// Callers on many threads push finished framed records into the recorder's
// ring; the recorder's writer thread appends them to the open file. Every
// file starts with the 4096-byte file header (DataFileHeader below) and is
// named by the local time at which it was opened ("20240501_101500.vrk",
// then "..._1.vrk", "..._2.vrk" within the same second).
//
// Every push, start, stop, file opening and closing of one recorder is
// serialised by its push lock, which the public operations take themselves;
// the writer thread takes only the file lock and the ring's own locks, so a
// push never waits for the disk.
//
// What the writer guarantees:
//   - a record is written whole into one file: the file lock is held for the
//     whole record, and opening a new file (with its header) is one step under
//     the same lock;
//   - every record a push accepted (result 0) reaches the file, also when a
//     later push found the ring full; closing a file or stopping first writes
//     every record accepted before it;
//   - data reaches the disk in large sequential writes: records collect in a
//     large stream buffer that is written out when it is full and at the end
//     of each pass of the writer; closing flushes, syncs and closes the file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/runtime/BlockRing.h"
#include "platform/Event.h"
#include "platform/Thread.h"

// ---- the file header ----

inline constexpr uint32_t kDataFileHeaderBytes = 4096;
inline constexpr uint32_t kHeaderSettingsWords = 27;
inline constexpr uint32_t kDataFileEndMark = 0xF0444E45;  // "END" and 0xF0

// Field offsets of the file header.
inline constexpr uint32_t kDfhOffTag = 24;
inline constexpr uint32_t kDfhOffVersion = 28;
inline constexpr uint32_t kDfhOffAllOnes = 32;
inline constexpr uint32_t kDfhOffSoftwareName = 36;
inline constexpr uint32_t kDfhOffSoftwareVersion = 68;
inline constexpr uint32_t kDfhOffDeviceType = 84;
inline constexpr uint32_t kDfhOffFileName = 116;
inline constexpr uint32_t kDfhOffDeviceId = 180;
inline constexpr uint32_t kDfhOffFirmwareVersion = 244;
inline constexpr uint32_t kDfhOffWords = 308;
inline constexpr uint32_t kDfhOffEndMark = 4092;

// What the next file's header carries besides its own name.
struct RecorderHeaderInfo {
    uint32_t words[kHeaderSettingsWords] = {};  // the first 27 words of the port-parameter record
    std::string softwareName;
    std::string softwareVersion;
    std::string deviceType;
    std::string deviceId;
    std::string firmwareVersion;
};

// Writes the 4096-byte header of a file named fileName (no folder, with its
// extension) into out: packet header (type 6001, next sequence number), the
// tag by the extension (0x0F then "VRK" for ".vrk", "NDF" for ".ndf", "000"
// otherwise; compared exactly), "0105", 0xFFFFFFFF, the texts (each cut to its
// field width minus one and NUL-terminated), the 27 words and the end mark.
// Every other byte is 0.
void BuildDataFileHeader(uint8_t* out, const std::string& extension, const std::string& fileName,
                         const RecorderHeaderInfo& info);

// ---- the recorder ----

// Push results.
inline constexpr int32_t kPushStored = 0;
inline constexpr int32_t kPushNotRecording = 1;
inline constexpr int32_t kPushRingFull = -1;

// OpenNewFile results.
inline constexpr int32_t kOpenOk = 0;
inline constexpr int32_t kOpenLowSpace = -1;     // less than 1 GiB free
inline constexpr int32_t kOpenFolderError = -2;  // no folder, unreadable space, folder or file not made

inline constexpr uint64_t kMinFreeBytes = 1073741824;      // 1 GiB
inline constexpr int64_t kRollOverBytes = 2147483648LL;    // 2 GiB

class CRecorder {
public:
    // The free bytes of the volume that holds a folder; nothing when unreadable.
    using FreeSpaceQuery = std::function<std::optional<uint64_t>(const std::filesystem::path& folder)>;
    // The local time that names a new file.
    using LocalClock = std::function<std::tm()>;

    CRecorder();
    ~CRecorder();  // stops
    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;

    // Stops a previous run, sizes the ring, keeps folder and extension and
    // starts the writer. Opens no file. False when the ring's memory or the
    // writer thread could not be had (nothing runs then).
    bool Start(const std::string& folder, uint32_t ringCapacity, const std::string& extension);
    // Ends recording, writes what was accepted, closes the file and ends the
    // writer. Nothing when not started.
    void Stop();

    // 1 when not recording (nothing stored), -1 when the ring has no room for
    // the record (it is dropped), 0 when it was queued.
    int32_t Push(const uint8_t* record, uint32_t size);

    // Header information for the files opened from now on.
    void SetHeaderInfo(const RecorderHeaderInfo& info);
    // Opens a new file in the folder and writes its header (see the results
    // above); does not change the recording switch.
    int32_t OpenNewFile();
    // Header information, a new file and, when that succeeded, recording on:
    // one step under the push lock. The result of OpenNewFile.
    int32_t BeginRecording(const RecorderHeaderInfo& info);
    // Recording off; every record accepted before is written, then the file
    // is closed. The writer keeps running.
    void EndRecording();
    // While recording: closes the current file (after writing what was
    // accepted), takes the folder and opens a new file there, recording on
    // only when that succeeded (a failure marks the recorder failed).
    // Otherwise only takes the folder. The OpenNewFile result, or 0 when not
    // recording.
    int32_t SetFolder(const std::string& folder);

    std::string GetFilePath();
    // The file position before the record now being written (the file's
    // length between records).
    int64_t GetFileLength();
    bool IsRecording() const { return m_bRecording.load(); }
    bool WriterRunning() const { return m_writerRunning.load(); }
    // True after a roll-over that could not open its new file, until the next
    // file opens or recording is ended.
    bool Failed() const { return m_failed.load(); }

    // For tests: the free-space query and the clock that names files.
    void SetFreeSpaceQuery(FreeSpaceQuery query);
    void SetLocalClock(LocalClock clock);

    // Counts since construction.
    uint64_t RecordsWritten() const { return m_recordsWritten.load(); }
    uint64_t RecordsRefused() const { return m_recordsRefused.load(); }
    uint64_t WriteErrors() const { return m_writeErrors.load(); }

private:
    int32_t OpenNewFileLocked();
    void CloseFileLocked();
    // Waits until the writer has taken every record committed so far.
    void WaitForWriterLocked();
    void WriterProc();
    // Writes every block counted at its start; true when it wrote any.
    bool WritePass();
    void WriteBlock(const uint8_t* block, uint32_t size);
    void FlushFileLocked();
    void ReportWriteErrorLocked();
    std::string NextFileName(const std::filesystem::path& folder);

    std::mutex m_pushLock;
    std::atomic<bool> m_bRecording{false};
    std::atomic<bool> m_failed{false};
    uint8_t m_header[kDataFileHeaderBytes] = {};
    CBlockRing m_ring;

    std::mutex m_csFile;  // guards the file, its position and its error flag
    std::FILE* m_pFile = nullptr;
    int64_t m_nFilePos = 0;
    bool m_writeErrorReported = false;

    std::mutex m_csPath;
    std::string m_strFilePath;
    std::string m_strFolder;
    std::string m_strExt;

    std::mutex m_csHeader;
    RecorderHeaderInfo m_headerInfo;

    FreeSpaceQuery m_freeSpace;
    LocalClock m_localClock;

    // Writer thread: quit ends it after a last pass.
    platform::Thread m_writer;
    platform::Event m_quit{platform::ResetMode::Manual, false};
    std::atomic<bool> m_writerRunning{false};
    // Records committed by pushes and records the writer has taken, for the
    // drain before a close.
    std::mutex m_progressLock;
    std::condition_variable m_progressCv;
    uint64_t m_committed = 0;
    uint64_t m_taken = 0;

    std::unique_ptr<char[]> m_streamBuffer;  // the open file's stream buffer

    std::atomic<uint64_t> m_recordsWritten{0};
    std::atomic<uint64_t> m_recordsRefused{0};
    std::atomic<uint64_t> m_writeErrors{0};
};

// The free bytes of the volume that holds folder, asked of the nearest folder
// that exists (the folder itself or its nearest existing parent).
std::optional<uint64_t> FreeBytesNearFolder(const std::filesystem::path& folder);

// The processed-data and raw-data recorders of the program.
extern CRecorder g_procRecorder;  // ".vrk", 32 MiB ring
extern CRecorder g_rawRecorder;   // ".ndf", 16 MiB ring

inline constexpr uint32_t kProcRecorderRingBytes = 33554432;
inline constexpr uint32_t kRawRecorderRingBytes = 16777216;
