// The program's record files: the pair of recorders started for a project,
// opened when work starts, closed when it stops, moved to a new folder or
// rolled over into new files at 2 GiB. Normal (interactive) mode only: in the
// hidden mode nothing here starts, opens or records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/recorders/Recorder.h"

// The header information of the next files: the first 27 words of the
// port-parameter record, "Tamsen", the version text, the device type (the
// current one for models 10, 12 and 16, else "Not Get Device Type"), and
// device ID and firmware version from the sonar's status texts (entries 1
// and 3; longer than 63 characters: "Not Pro device ID" / "Not Pro firmware
// Version").
RecorderHeaderInfo CurrentHeaderInfo();

// Starts both recorders in the data folder (".vrk" with 32 MiB, ".ndf" with
// 16 MiB). Normal mode only.
void SetupRecorders();

// What the start of work gets back from opening the files.
struct OpenRecordFilesResult {
    int32_t procResult = 0;
    int32_t rawResult = 0;
    // The main window's new title, when the processed file opened:
    // "Tamsen--" + its path + " --Configured" (English) or " --已配置".
    std::optional<std::string> title;
};

// Opens a new pair of files and records into them; a recorder that finds less
// than 1 GiB free shows string 129, one whose folder is unusable string 130.
// Normal mode only (in the hidden mode nothing happens and both results are 0).
OpenRecordFilesResult OpenRecordFiles();

// Ends recording on both recorders: what was accepted is written, then each
// file is closed. Normal mode only.
void CloseRecordFiles();

// Moves both recordings into new files in `folder` (the data folder after a
// change, or the same folder for a roll-over). A recorder that cannot open its
// new file stays without one; that is written to the main log and its save
// entries of the status board show the error.
void MoveRecordFiles(const std::string& folder);

// What the roll-over decision looks at.
struct RollOverInputs {
    bool normalMode = false;
    bool sonarRunning = false;
    bool procRecording = false;
    bool rawRecording = false;
    int64_t procPosition = 0;  // the files' positions between records
    int64_t rawPosition = 0;
};
// True in the normal mode, while the sonar runs and both recorders record,
// when either file has reached 2 GiB (kRollOverBytes).
bool RollOverDue(const RollOverInputs& in);

// The roll-over test of the main frame's 100 ms timer: when RollOverDue holds
// for the program's state, both recordings move into new files in the data
// folder (the processed one first, each under its push lock). True when they
// did.
bool RollOverRecordFilesIfFull();

// The save-entry code after a push into a recorder, for the status board:
// 1 when the push failed or the recorder is in the failed state, else 2.
int32_t SaveEntryCode(int32_t pushResult, const CRecorder& recorder);
