/*
 * Ties the processed-data and raw-data recorders to the program's state: starting them in the data
 * folder, opening them together under one header built from the port parameters and the sonar's
 * status texts, closing them, moving them to another folder, and rolling them over when a file is
 * full. SetupRecorders, OpenRecordFiles and CloseRecordFiles do nothing outside normal mode. The
 * processed recorder is always handled first, and a failure on it never stops the raw one from
 * being opened or moved.
 */
#include "core/recorders/RecordFiles.h"

#include <cstring>

#include "core/app/App.h"
#include "core/app/MainLog.h"
#include "core/app/RunFlags.h"
#include "core/config/ParamRecords.h"
#include "core/config/SystemConfig.h"
#include "core/runtime/DeviceState.h"
#include "core/status/SonarStatus.h"
#include "core/status/StatusBoard.h"
#include "platform/MessageBox.h"
#include "shared/StringTable.h"

namespace {

constexpr const char* kCaption = "Tamsen";
constexpr uint32_t kIdsLowDiskSpace = 129;
constexpr uint32_t kIdsFolderError = 130;
// The device-ID and firmware header fields are 64 bytes wide with a terminating zero, so a longer
// text is replaced by a placeholder rather than cut short.
constexpr std::size_t kMaxHeaderText = 63;
constexpr int32_t kSaveOn = 2;
constexpr int32_t kSaveError = 1;

// Any other result, success included, shows nothing, so OpenRecordFiles can pass the raw result
// without checking it.
void ShowOpenFailure(int32_t result) {
    if (result == kOpenLowSpace) platform::ShowMessageBox(LoadStringText(kIdsLowDiskSpace), kCaption);
    if (result == kOpenFolderError) platform::ShowMessageBox(LoadStringText(kIdsFolderError), kCaption);
}

bool HasDeviceTypeOfItsOwn(int32_t model) { return model == 10 || model == 12 || model == 16; }

void ReportMoveFailure(const char* kind, int32_t result) {
    g_mainLog.WriteLine(std::string(kind) + " record file could not be opened in the new folder (" +
                        (result == kOpenLowSpace ? "less than 1 GiB free" : "folder not usable") + ")");
}

}  // namespace

RecorderHeaderInfo CurrentHeaderInfo() {
    RecorderHeaderInfo info;
    const PortPara port = g_portPara.Get();
    // The assertion stops the build if the sizes ever differ, which would make the copy overread
    // or leave words unset.
    static_assert(sizeof port == sizeof info.words);
    std::memcpy(info.words, &port, sizeof info.words);
    info.softwareName = "Tamsen";
    info.softwareVersion = g_versionText;
    info.deviceType = HasDeviceTypeOfItsOwn(g_devState.GetDeviceModel()) ? g_deviceType.Get() : "Not Get Device Type";
    const SonarStatusStrings status = g_sonarStatus.Get();
    info.deviceId = status.text[1].size() > kMaxHeaderText ? "Not Pro device ID" : status.text[1];
    info.firmwareVersion = status.text[3].size() > kMaxHeaderText ? "Not Pro firmware Version" : status.text[3];
    return info;
}

void SetupRecorders() {
    if (!g_app.m_bNormalMode.load()) return;
    if (!g_procRecorder.Start(g_app.m_strDataPath, kProcRecorderRingBytes, ".vrk"))
        g_mainLog.WriteLine("Processed-data recorder could not be started");
    if (!g_rawRecorder.Start(g_app.m_strDataPath, kRawRecorderRingBytes, ".ndf"))
        g_mainLog.WriteLine("Raw-data recorder could not be started");
}

OpenRecordFilesResult OpenRecordFiles() {
    OpenRecordFilesResult out;
    if (!g_app.m_bNormalMode.load()) return out;
    const RecorderHeaderInfo info = CurrentHeaderInfo();

    out.procResult = g_procRecorder.BeginRecording(info);
    // The window title is set only when the processed file opened; the raw result never affects
    // it.
    if (out.procResult < 0) {
        ShowOpenFailure(out.procResult);
    } else {
        const char* tail = StringTableIsEnglish() ? " --Configured" : " --已配置";
        out.title = "Tamsen--" + g_procRecorder.GetFilePath() + tail;
    }
    // Raw is opened even when the processed open failed, so both failures can be shown one after
    // the other.
    out.rawResult = g_rawRecorder.BeginRecording(info);
    ShowOpenFailure(out.rawResult);
    return out;
}

void CloseRecordFiles() {
    if (!g_app.m_bNormalMode.load()) return;
    g_procRecorder.EndRecording();
    g_rawRecorder.EndRecording();
}

void MoveRecordFiles(const std::string& folder) {
    const int32_t proc = g_procRecorder.SetFolder(folder);
    // A failed processed move marks both of its save entries as errors, and the raw recorder is
    // still moved.
    if (proc < 0) {
        ReportMoveFailure("Processed", proc);
        g_statusBoard.ReportState(SE_WATER_COLUMN_SAVE, kSaveError);
        g_statusBoard.ReportState(SE_IMAGE_SAVE, kSaveError);
    }
    const int32_t raw = g_rawRecorder.SetFolder(folder);
    if (raw < 0) {
        ReportMoveFailure("Raw", raw);
        g_statusBoard.SetNdfSaveError();
    }
}

bool RollOverDue(const RollOverInputs& in) {
    if (!in.normalMode || !in.sonarRunning || !in.procRecording || !in.rawRecording) return false;
    // Either file reaching the limit moves both: with the processed file at kRollOverBytes and the
    // raw one far below it, both recorders get new files.
    return in.procPosition >= kRollOverBytes || in.rawPosition >= kRollOverBytes;
}

bool RollOverRecordFilesIfFull() {
    RollOverInputs in;
    in.normalMode = g_app.m_bNormalMode.load();
    in.sonarRunning = g_sonarRunning.load() != 0;
    in.procRecording = g_procRecorder.IsRecording();
    in.rawRecording = g_rawRecorder.IsRecording();
    in.procPosition = g_procRecorder.GetFileLength();
    in.rawPosition = g_rawRecorder.GetFileLength();
    if (!RollOverDue(in)) return false;
    // The same folder is passed, so each recorder closes its file and opens a newly named one in
    // that folder.
    MoveRecordFiles(g_app.m_strDataPath);
    return true;
}

int32_t SaveEntryCode(int32_t pushResult, const CRecorder& recorder) {
    return pushResult < 0 || recorder.Failed() ? kSaveError : kSaveOn;
}
