#include "core/replay/ReplayThread.h"

#include <algorithm>

#include "core/app/WindowTargets.h"
#include "core/replay/ReplayControl.h"
#include "core/replay/ReplayRecords.h"
#include "core/runtime/DeviceState.h"
#include "platform/Event.h"
#include "platform/WindowMessage.h"
#include "shared/ThreadCtrl.h"

namespace {

ThreadCtrl g_replayCtrl;

constexpr int kIdlePauseMs = 1;

// Waits `ms` or until a stop is asked for.
void Pause(ThreadCtrl& ctrl, int ms)
{
    platform::WaitAny({&ctrl.StopEvent()}, static_cast<uint32_t>(std::max(ms, 0)));
}

// Shows the record group at the current index; at the end of the file marks
// the play state as at the end instead. False when the state changed before
// the step was taken.
bool ReplayStep(CReplayAccumulator& acc, uint32_t state)
{
    CReplayControl& bar = g_replayControl;
    // A single step is taken before its record is read, and in play the index
    // moves on before the read: a step, seek or play asked for meanwhile sets
    // the state and index again and is carried out in the next round.
    const bool single = state == kReplayShowPrevious || state == kReplayShowNext;
    if (single) {
        if (!bar.ChangePlayState(state, kReplayPaused))
            return false;
        state = kReplayPaused;
    }
    if (bar.m_positionChosen.exchange(0))
        g_devState.SetReplayPos(bar.m_sliderPosition.load());
    const int32_t pos = g_devState.GetReplayPos();
    const int32_t count = g_devState.GetReplayCount();
    if (pos >= count) {
        if (bar.ChangePlayState(state, kReplayAtEnd))
            platform::PostWindowMessage(kReplayWnd, WM_REPLAY_SHOW_START, 0, 0);
        return true;
    }
    if (!single)
        g_devState.SetReplayPos(std::min(pos + 1, count));
    ReplayIndexEntry entry;
    if (g_devState.GetReplayEntry(pos, entry))
        acc.ReadGroup(entry.offset, entry.size);
    platform::PostWindowMessage(kReplayWnd, WM_REPLAY_SHOWN, static_cast<std::uintptr_t>(pos),
                                bar.m_dragging.load() ? 0 : 1);
    return true;
}

// The stop (and the end of replay): back to the start, idle.
void ReplayStopped()
{
    g_devState.SetReplayPos(0);
    platform::PostWindowMessage(kReplayWnd, WM_REPLAY_STOPPED, 0, 0);
}

}  // namespace

CReplayAccumulator::CReplayAccumulator() : m_reader({kBufferBytes, kMaxRecordBytes, false, true}) {}

void CReplayAccumulator::ReadGroup(uint64_t offset, uint64_t size)
{
    if (size > kMaxRecordBytes) {
        Reset();
        return;
    }
    uint64_t left = size;
    uint64_t at = offset;
    while (left > 0) {
        std::size_t room = 0;
        uint8_t* into = m_reader.Reserve(static_cast<std::size_t>(std::min<uint64_t>(left, kPieceBytes)), room);
        if (room == 0) {
            // Held bytes that never formed a record fill the buffer.
            Reset();
            into = m_reader.Reserve(static_cast<std::size_t>(std::min<uint64_t>(left, kPieceBytes)), room);
        }
        const std::size_t got = g_replayControl.ReadAt(at, into, room);
        if (got == 0)
            return;
        m_reader.Commit(got);
        Dispatch();
        at += got;
        left -= got;
    }
}

void CReplayAccumulator::Dispatch()
{
    FramedRecord rec;
    while (m_reader.Next(rec)) {
        if (rec.SkipFlag())
            continue;
        if (rec.DropFlag())
            return;
        ReplayRecord(rec);
    }
}

void ReplayThreadProc(ThreadCtrl& ctrl)
{
    CReplayAccumulator acc;
    CReplayControl& bar = g_replayControl;
    while (ctrl.WaitForWork()) {
        const uint32_t state = bar.PlayState();
        if (state == kReplayPlaying || state == kReplayShowPrevious || state == kReplayShowNext) {
            if (ReplayStep(acc, state))
                Pause(ctrl, g_devState.GetReplayIntervalMs());
            continue;
        }
        if (state == kReplayStopPending && bar.ChangePlayState(kReplayStopPending, kReplayIdle))
            ReplayStopped();
        Pause(ctrl, kIdlePauseMs);
    }
    bar.CloseFile();
    bar.SetPlayState(kReplayIdle);
    ReplayStopped();
}

void StartReplay() { g_replayCtrl.Start(ReplayThreadProc); }
void StopReplay() { g_replayCtrl.Stop(); }
bool ReplayRunning() { return g_replayCtrl.IsRunning(); }
