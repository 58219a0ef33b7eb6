/*
 * Keeps one replay file behind a mutex, so opening, closing, the open test and positioned reads
 * never interleave between the user-interface thread and the replay thread.
 */
#include "core/replay/ReplayControl.h"

CReplayControl g_replayControl;

CReplayControl::~CReplayControl() { CloseFile(); }

bool CReplayControl::OpenFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_fileLock);
    if (m_file)
        std::fclose(m_file);
    m_file = std::fopen(path.c_str(), "rb");
    return m_file != nullptr;
}

void CReplayControl::CloseFile()
{
    std::lock_guard<std::mutex> guard(m_fileLock);
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

bool CReplayControl::FileOpen()
{
    std::lock_guard<std::mutex> guard(m_fileLock);
    return m_file != nullptr;
}

std::size_t CReplayControl::ReadAt(uint64_t offset, uint8_t* dst, std::size_t n)
{
    std::lock_guard<std::mutex> guard(m_fileLock);
    // An offset above INT64_MAX is refused before the cast to off_t, where it would turn negative;
    // a failed seek also yields 0 bytes.
    if (!m_file || offset > static_cast<uint64_t>(INT64_MAX) ||
        fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(dst, 1, n, m_file);
}
