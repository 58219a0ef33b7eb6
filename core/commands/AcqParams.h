// The acquisition parameter block: the parameters in the form the sonar
// receives them, with the ping timing derived from range, sound speed, pulse
// and power, and the routines that build it and run the timing.
//
// The parameter records that change together (g_acqParams, g_workParams,
// g_modelLimits and the device texts: device id, firmware version, device
// type) are changed under one parameter lock, g_paramLock, by whoever changes
// more than one field at a time (the block build, the application of an
// outside parameter block, the batches, model identification). Each record
// still has its own lock: readers take copies (or single fields) without the
// parameter lock. Lock order: g_paramLock, then any record lock, one at a
// time; a connection's lock is never taken while g_paramLock is held.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/runtime/LockedRecord.h"

struct AcqParamBlock {
    uint8_t viewOption = 0;          // display option of the main view
    uint32_t viewIntervalMs = 0;     // main view's redraw interval
    uint32_t beamModeIdx = 0;        // panel index 0..7 of the beam-forming mode
    uint32_t workMode = 0;           // 0 bathymetry, 1 imaging
    uint32_t powSaveMode = 0;        // chooses the ping-period delay table
    uint32_t amDataEnable = 0;       // amplitude (water-column) data switch
    uint32_t syncOutEnable = 0;
    uint32_t syncOutEdge = 0;
    uint32_t rollStabEnable = 0;
    uint32_t pitchStabEnable = 0;
    float rollInstallAngle = 0.0f;   // degrees
    float pitchInstallAngle = 0.0f;  // degrees
    uint32_t headInstallMode = 0;    // 0 single head, 1 dual head
    uint32_t headTiltAngle = 0;
    uint64_t emitBeamMask = 0;       // emit beam width selection
    float snrMax = 0.0f, snrMin = 0.0f;  // display value ranges (SystemCfg.ini)
    float intensityMax = 0.0f, intensityMin = 0.0f;
    float amplitudeMax = 0.0f, amplitudeMin = 0.0f;
    uint16_t pulseWidthUs = 0;       // transmit pulse length
    uint32_t signalShape = 0;        // 0 CW, 1 Chirp, 2 and 3 further shapes
    uint32_t centreFreq = 0;         // Hz as built; the batches store the value they send
    uint32_t sigParaValue = 0;       // 500..50000
    uint16_t gain = 0;               // start gain
    uint16_t gainRange2 = 0;         // second value of the gain-range command
    uint8_t openAngleDeg = 0;        // swath opening angle, degrees
    float lowThreshold = 0.0f, deepThreshold = 0.0f;
    float lowThreshold2 = 0.0f, deepThreshold2 = 0.0f;  // copies kept for the main view
    float minRangeGate = 0.0f, maxRangeGate = 0.0f;
    float detectParam1 = 0.0f, detectParam2 = 0.0f;     // set by the external control
    uint8_t agcMode = 0;
    std::array<uint16_t, 5> agcPara{};  // values 2..6 of the agcpara command
    float soundSpeed = 0.0f;         // used for timing, m/s
    float surfaceSoundSpeed = 0.0f;  // last one from the velocimeter, m/s
    uint8_t svsFromSensor = 0;       // 1: the surface sound speed comes from the velocimeter
    uint32_t tvgDepth = 0;           // first value of the tvgpara command
    uint32_t tvgPara2 = 0;
    float spreading = 0.0f, absorption = 0.0f;
    uint16_t powerLevel = 0;         // transmit power; 0 means transmit off
    uint32_t amSave = 0, imageSave = 0, netOriSave = 0, auxOriSave = 0;  // recording switches
    uint32_t depthGateAngle = 0;
    uint32_t rangeM = 0;             // range, metres
    uint32_t maxPingRate = 0;        // Hz; 0 means off
    // Timing results.
    float pingPeriodUs = 0.0f;
    float rangePeriodUs = 0.0f;      // record time plus delay
    float recordTimeUs = 0.0f;
    float minPeriodUs = 0.0f;        // period allowed by maxPingRate
    float timingSoundSpeed = 0.0f;   // the sound speed of the last timing run
    float samplesPerPing = 0.0f;     // a multiple of 32
    uint32_t maxSamples = 0;         // upper bound of the sample count sent
    float dutyFactor = 0.0f;         // transmit duty factor of the power tier
    float sampleRateHz = 0.0f;
    uint32_t desampleA = 0, desampleB = 0;  // desamplepara channel 1: decimation, ping divider
    uint32_t desampleC = 0, desampleD = 0;  // channel 2: granularity 2, 4 or 8, and 1
    std::string reserveValue;        // value of the reserve command
    uint32_t autoRangeEnable = 0, autoGateEnable = 0;
    float filterRange = 0.0f;
    uint32_t autoWorkParaEnable = 0;
    uint32_t debugValue = 0;
    uint32_t uploadPara1 = 0, uploadPara2 = 0;
    uint32_t arraySel = 0;
    std::array<uint8_t, 8> pcTransCh{};  // raw bytes of the pctransch command
};

extern LockedRecord<AcqParamBlock> g_acqParams;
extern std::mutex g_paramLock;

// One field of g_acqParams, read under its lock.
template <typename T>
T AcqField(T AcqParamBlock::*field) {
    return g_acqParams.Update([field](AcqParamBlock& a) { return a.*field; });
}

// The work mode of the block (0 bathymetry, 1 imaging).
int32_t CurrentWorkMode();
// Sets the block's upper range gate, in metres.
void SetAcqUpperRangeGate(float metres);

// Pulse length in microseconds of a pulse level: CW (shape 0) levels up to 32
// give (level - 12) x 5, 33..72 give (level - 22) x 10, higher levels 15;
// Chirp (shape 1) levels are chirp codes 1000..1004 (1000..16000 us, others 0);
// other shapes give 15.
int PulseWidthFromLevel(int shape, int level);

// Receive time after the last echo, in seconds.
float ReceiveTailSeconds(int shape, float pulseUs, float soundSpeed);

// Rebuilds g_acqParams from g_workParams, the smoothed depth, the device model
// and SystemCfg.ini, then runs the timing; also sets g_displayPara's
// DepthScaleRange and g_maxRateOff. Takes g_paramLock.
void BuildAcqParamBlock();

// The ping timing of a block from its own fields (sound speed, range, shape,
// pulse, power, maximum ping rate, sample rate, power-save mode). A sound
// speed that is not a positive finite number is taken as 1500 m/s (and
// logged).
void ComputeAcqTiming(AcqParamBlock& block);

// The inputs of one timing run.
struct AcqTimingInputs {
    float soundSpeed = 0.0f;
    uint32_t rangeM = 0;
    int32_t shape = 0;
    uint32_t pulseUs = 0;
    uint32_t power = 0;        // chooses the duty tier
    uint32_t maxPingRate = 0;
    float sampleRateHz = 0.0f;
    int32_t powSaveMode = 0;
};

// The timing of `in` written into the timing fields of `out`
// (timingSoundSpeed, samplesPerPing, recordTimeUs, rangePeriodUs, minPeriodUs,
// pingPeriodUs, dutyFactor, desampleA..D). desampleC keeps its value for
// shapes other than 0 and 1.
void RunAcqTiming(const AcqTimingInputs& in, AcqParamBlock& out);

// The integer a timing value goes out as: truncated toward zero, limited to
// the int32 range; an infinite or undefined value goes out as 0.
int32_t TimingValueToInt(float value);
