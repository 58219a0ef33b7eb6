// The data-sending tool's splitter: writes the payloads of a raw file's sonar,
// auxiliary and command records to three files beside it (".sonarOri",
// ".auxOri", ".cmdOri"), back to back, as the bytes arrived on each connection.
// A worker thread does the splitting; the owner chooses files and reads the
// progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "shared/FramedReader.h"
#include "shared/ThreadCtrl.h"

namespace pingcaster {

class CRawSplitter {
public:
    struct Callbacks {
        std::function<void(int percent)> progress;               // from the worker, 0..100
        std::function<void(const std::string& text)> message;    // on the caller's thread
    };

    explicit CRawSplitter(Callbacks callbacks);
    ~CRawSplitter();  // Close()
    CRawSplitter(const CRawSplitter&) = delete;
    CRawSplitter& operator=(const CRawSplitter&) = delete;

    // Stops the current split, checks the chosen raw file and opens its three
    // outputs; the split then runs by itself. False (with a message) when the
    // file cannot be split.
    bool OpenInput(const std::string& path);
    // Percent done of the current input, 0..100 (0 once a split has finished).
    int ProgressPercent() const;
    // True while a split runs.
    bool Running() const { return m_run.load(); }
    // Stops the worker and closes every file. Idempotent.
    void Close();

private:
    static constexpr int kOutputs = 3;  // one per raw stream

    void SplitThreadProc(ThreadCtrl& ctrl);
    bool SplitOneChunk();
    void SplitFramesToFiles();
    void CloseFilesLocked();
    int ProgressPercentLocked() const;

    const Callbacks m_callbacks;
    // One lock for the input, the outputs and the progress values: the worker
    // holds it for a chunk, so a new choice of file never meets a half-done one.
    mutable std::mutex m_lock;
    std::FILE* m_input = nullptr;
    std::FILE* m_outputs[kOutputs] = {};
    uint64_t m_size = 0;
    uint64_t m_done = 0;
    std::atomic<bool> m_run{false};
    CFramedReader m_frames;
    ThreadCtrl m_ctrl;
    std::atomic<bool> m_closed{false};
};

// The output path of a raw file's stream: the input without ".ndf" plus ext.
std::string SplitOutputPath(const std::string& input, const char* ext);

}  // namespace pingcaster
