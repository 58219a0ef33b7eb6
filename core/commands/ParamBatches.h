// The command batches of the acquisition core: the sonar parameter batch
// built from the stored work block, the peripheral unit's port batch built
// from the stored port block, and the stop batch.
//
// Each batch is built from copies of the parameter records under the
// parameter lock (the values the batch stores back, such as the centre
// frequency it sent, are written there too) and sent after the lock is
// released, in one send inside the connection's lock. A connection that is
// down gets nothing, and the running flags change all the same.
#pragma once

#include "core/commands/AcqParams.h"
#include "core/commands/ExtParamBlocks.h"

// The ping timing from the work block (its sound speed, range, pulse, power
// and maximum ping rate; the shape when it is 0 or 1, else the block's
// present shape, which is then written back), with the sample rate and the
// power-save mode of `acq`, into the timing fields of `acq`.
void ComputeAcqTimingFromWorkPara(const WorkParaBlock& block, AcqParamBlock& acq);

// The attitude-compensation flags of the roll (r) and pitch (p) switches:
// type 0 gives r + 2p, type 1 gives ((4r | p) << 1) | r, other types 0.
int AttCompFlags(int32_t rollStabilizeType, uint32_t roll, uint32_t pitch);

// The sonar parameter batch (at most 4096 bytes), on the command connection;
// sets g_sonarRunning and the work block's running field.
void SendSonarParamBatch();
// The port batch (at most 1024 bytes), on the peripheral-unit connection;
// sets g_sonarRunning and the work block's running field.
void SendExtPortParaBatch();
// parasync 0, sysrun 0, parasync 1 (66 bytes) on the command connection, then
// on the peripheral-unit connection; clears g_sonarRunning and the work
// block's running field.
void SendStopBatch();
