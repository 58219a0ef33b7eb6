// The sonar model: recognised from the device type text of the sonar's
// "devinfo" reply, announced to the network output as a REC_DEVICE_ID record,
// and the work parameters held to the limits of the model file.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr uint32_t kDeviceIdRecordBytes = 44;

// "KX310A" 10, "KX310C" 11, "KX7700" 12, "KX310B" 16 (exact, case-sensitive);
// any other text 10.
int32_t ModelOfDeviceType(std::string_view deviceType);

// Writes the 44-byte REC_DEVICE_ID record of a device type text: header,
// the text's first 16 bytes padded with zero bytes (no terminating zero when
// it has 16 or more), trailer. False when the header could not be written.
bool BuildDeviceIdRecord(std::string_view deviceId, uint8_t (&record)[kDeviceIdRecordBytes]);

// Builds the record of the application's device id and hands it to the
// network output.
void PackDeviceId();

// Announces the device id and, when the text names another model than the
// current one: takes the new model (device type, model file, limits), tells
// the work panel, clamps the work parameters and tells the panel and the main
// view. Takes the parameter lock.
void IdentifyDeviceModel(std::string_view deviceType);

// Holds the work parameters and the acquisition block to the upper limits of
// the current model file. Takes the parameter lock.
void ClampWorkParams();
