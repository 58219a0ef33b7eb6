/*
 * Defines the one device-state object, sizes its buffers during static initialisation and exports
 * those buffers under global reference names. Every setter and getter takes only its own mutex,
 * copies one value and releases the mutex, so no method here holds two locks at once. The replay
 * index is a vector that grows one entry at a time and is read back by a bounds-checked index.
 */
#include "core/runtime/DeviceState.h"

// It is defined before the initializer in the anonymous namespace, so within this file it is
// constructed before Init runs on it.
CDeviceState g_devState;

namespace {

// The program's rings and buffers exist from the start: every thread that hands data
// through them finds them sized. The storage is mapped zero-filled, so pages that are
// never written cost no memory.
[[maybe_unused]] const bool g_devStateSized = g_devState.Init();

}  // namespace

// Each reference is bound to a member of g_devState, so it names that same object rather than a
// copy.
CBlockRing& g_sonarRing = g_devState.m_sonarRing;
CBlockRing& g_algoRing = g_devState.m_algoRing;
CBlockRing& g_imageRing = g_devState.m_imageRing;
CBlockRing& g_infoLineRing = g_devState.m_infoLineRing;
CBlockRing& g_frameBuf = g_devState.m_frameBuf;
CBlockRing& g_attBuf = g_devState.m_attBuf;
CBlockRing& g_headingBuf = g_devState.m_headingBuf;
CBlockRing& g_gnssBuf = g_devState.m_gnssBuf;
CBlockRing& g_soundSpeedBuf = g_devState.m_soundSpeedBuf;

// This is not a member and Init does not size it; its store stays unsized until InitSingle is
// called on it.
CBlockRing g_extCmdBuf;

bool CDeviceState::Init() {
    bool ok = true;
    // Using &= instead of && makes every buffer attempt its allocation even after an earlier one
    // failed; the result is true only if all nine succeed.
    ok &= m_sonarRing.InitRing(kSonarRingSize);
    ok &= m_algoRing.InitRing(kAlgoRingSize);
    ok &= m_imageRing.InitRing(kImageRingSize);
    ok &= m_infoLineRing.InitRing(kInfoLineRingSize);
    ok &= m_frameBuf.InitSingle(kFrameBufSize);
    ok &= m_attBuf.InitSingle(kAttBufSize);
    ok &= m_headingBuf.InitSingle(kHeadingBufSize);
    ok &= m_gnssBuf.InitSingle(kGnssBufSize);
    ok &= m_soundSpeedBuf.InitSingle(kSoundSpeedBufSize);
    return ok;
}

void CDeviceState::SetDataSource(int32_t source) {
    std::lock_guard lock(m_sourceLock);
    m_nDataSource = source;
}

int32_t CDeviceState::GetDataSource() {
    std::lock_guard lock(m_sourceLock);
    return m_nDataSource;
}

void CDeviceState::SetDeviceModel(int32_t model) {
    std::lock_guard lock(m_modelLock);
    m_nModel = model;
}

int32_t CDeviceState::GetDeviceModel() {
    std::lock_guard lock(m_modelLock);
    return m_nModel;
}

void CDeviceState::SetCurrentDepth(float value) {
    std::lock_guard lock(m_depthLock);
    m_fCurrentDepth = value;
}

float CDeviceState::GetCurrentDepth() {
    std::lock_guard lock(m_depthLock);
    return m_fCurrentDepth;
}

float CDeviceState::UpdateSmoothedDepth(float value) {
    std::lock_guard lock(m_smoothLock);
    float next;
    if (m_bFirstDepth) {
        m_bFirstDepth = false;
        next = value;
    } else {
        // Example: a state of 10.0 and a new value of 20.0 give 0.9 x 10 + 0.1 x 20 = 11.0.
        next = static_cast<float>(0.9 * static_cast<double>(m_fSmoothState) + 0.1 * static_cast<double>(value));
    }
    m_fSmoothState = next;
    m_fSmoothedDepth = next;
    return next;
}

float CDeviceState::GetSmoothedDepth() {
    std::lock_guard lock(m_smoothLock);
    return m_fSmoothedDepth;
}

void CDeviceState::ClearReplayIndex() {
    std::lock_guard lock(m_replayIndexLock);
    m_replayIndex.clear();
}

void CDeviceState::AppendReplayEntry(ReplayIndexEntry entry) {
    std::lock_guard lock(m_replayIndexLock);
    m_replayIndex.push_back(entry);
}

bool CDeviceState::GetReplayEntry(int32_t index, ReplayIndexEntry& entry) {
    std::lock_guard lock(m_replayIndexLock);
    if (index < 0 || static_cast<size_t>(index) >= m_replayIndex.size()) {
        return false;
    }
    // The entry is copied out while the lock is held, so a concurrent clear or append cannot
    // change it under the caller.
    entry = m_replayIndex[static_cast<size_t>(index)];
    return true;
}

int32_t CDeviceState::GetReplayIndexSize() {
    std::lock_guard lock(m_replayIndexLock);
    return static_cast<int32_t>(m_replayIndex.size());
}

void CDeviceState::SetReplayPos(int32_t pos) {
    std::lock_guard lock(m_replayPosLock);
    m_nReplayPos = pos;
}

int32_t CDeviceState::GetReplayPos() {
    std::lock_guard lock(m_replayPosLock);
    return m_nReplayPos;
}

void CDeviceState::SetReplayCount(int32_t count) {
    std::lock_guard lock(m_replayCountLock);
    m_nReplayCount = count;
}

int32_t CDeviceState::GetReplayCount() {
    std::lock_guard lock(m_replayCountLock);
    return m_nReplayCount;
}

void CDeviceState::SetReplayIntervalMs(int32_t ms) {
    std::lock_guard lock(m_replayIntervalLock);
    m_nReplayIntervalMs = ms;
}

int32_t CDeviceState::GetReplayIntervalMs() {
    std::lock_guard lock(m_replayIntervalLock);
    return m_nReplayIntervalMs;
}
