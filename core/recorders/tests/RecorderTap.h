// One of the program's recorders, really recording into a fresh temporary
// folder, for tests of the code that pushes records into it: what reached its
// files is read back through the one framed-record reader.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/recorders/Recorder.h"
#include "core/recorders/tests/RecordFileTestSupport.h"

namespace record_test {

class RecorderTap {
public:
    static constexpr uint32_t kRingBytes = 1u << 20;

    RecorderTap(CRecorder& recorder, std::string extension) : m_recorder(recorder), m_extension(std::move(extension)) {
        char tmpl[] = "/tmp/tamsen_tap_XXXXXX";
        EXPECT_NE(nullptr, ::mkdtemp(tmpl));
        m_dir = tmpl;
        m_recorder.SetFreeSpaceQuery(PlentyOfSpace);
        m_handledBefore = HandledSinceConstruction();
        Restart(kRingBytes);
    }
    ~RecorderTap() {
        m_recorder.Stop();
        m_recorder.SetFreeSpaceQuery({});
        std::filesystem::remove_all(m_dir);
    }
    RecorderTap(const RecorderTap&) = delete;
    RecorderTap& operator=(const RecorderTap&) = delete;

    // Starts the recorder again with a ring of ringBytes and records into a
    // new file (what was recorded before is kept for Records()). A ring
    // smaller than a record refuses it: that is how a full ring shows.
    void Restart(uint32_t ringBytes) {
        Collect();
        ASSERT_TRUE(m_recorder.Start(m_dir.string(), ringBytes, m_extension));
        ASSERT_EQ(m_recorder.BeginRecording(RecorderHeaderInfo{}), kOpenOk);
    }

    // Every record that reached a file since the tap began or the last
    // Forget, in order. Moves the recording into a new file in the same step
    // as closing the current one, so no push in between is refused.
    std::vector<Bytes> Records() {
        if (m_recorder.IsRecording()) {
            const std::filesystem::path file = m_recorder.GetFilePath();
            EXPECT_EQ(m_recorder.SetFolder(m_dir.string()), kOpenOk);
            Read(file);
        }
        return m_records;
    }
    // Drops what was recorded so far.
    void Forget() {
        Records();
        m_records.clear();
    }
    // Records handled since the tap began (written by the writer or refused by
    // a full ring): a wait condition that closes no file.
    uint64_t Handled() const { return HandledSinceConstruction() - m_handledBefore; }

private:
    uint64_t HandledSinceConstruction() const { return m_recorder.RecordsWritten() + m_recorder.RecordsRefused(); }
    // Ends recording (every accepted record is written) and reads the file.
    void Collect() {
        if (!m_recorder.IsRecording()) return;
        const std::filesystem::path file = m_recorder.GetFilePath();
        m_recorder.EndRecording();
        Read(file);
    }
    void Read(const std::filesystem::path& file) {
        for (Bytes& r : ParseRecordFile(file).records) m_records.push_back(std::move(r));
        std::filesystem::remove(file);
    }

    CRecorder& m_recorder;
    std::string m_extension;
    std::filesystem::path m_dir;
    std::vector<Bytes> m_records;
    uint64_t m_handledBefore = 0;
};

}  // namespace record_test
