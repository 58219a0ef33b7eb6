/*
 * Checks the raw recording writer. NMEA sentences get their checksum and line end, and the sensor
 * text's time and position advance with the ping index. A whole recording written to a temporary
 * file and read back with the framed reader starts with the file header and a command record
 * holding the device reply. Its sonar and aux payloads, joined in order, equal the generator's
 * ping blocks and sensor text for the same pings.
 */
#include "tools/survey_gen/RawRecording.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shared/FramedReader.h"
#include "shared/RecordType.h"

using namespace survey_gen;

TEST(RawRecording, SentencesCarryTheirChecksum)
{
    // The well-known example sentence and its checksum.
    EXPECT_EQ(NmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
              "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");

    SeabedModel seabed;
    seabed.pingRateHz = 10.0;
    const std::string first = SensorText(seabed, TrackModel{}, 0);
    EXPECT_NE(first.find("$GPGGA,100000.00,3030.00000,N,12215.00000,E,"), std::string::npos) << first;
    EXPECT_NE(first.find("$GPZDA,100000.00,15,12,2026,00,00*"), std::string::npos) << first;
    EXPECT_NE(first.find("$GPHDT,90.00,T*"), std::string::npos) << first;
    EXPECT_NE(first.find("$PASHR,100000.000,90.00,T,"), std::string::npos) << first;
    // Ten pings at 10 Hz are one second later and 2 m further east.
    const std::string later = SensorText(seabed, TrackModel{}, 10);
    EXPECT_NE(later.find("$GPZDA,100001.00,"), std::string::npos) << later;
    EXPECT_NE(later.find(",3030.00000,N,12215.00125,E,"), std::string::npos) << later;
}

TEST(RawRecording, HoldsTheReplyTheSensorTextAndEveryPingsBlocks)
{
    SeabedModel seabed;
    ImageryModel imagery;
    const unsigned pings = 3;
    const std::vector<std::uint8_t> header = [] {
        // Sized so that, with the 28 framing bytes the length check below also allows for, the
        // header record comes to 4096 bytes.
        std::vector<std::uint8_t> zeros(4096 - 28);
        return FramedRecordBytes(REC_FILE_HEADER, zeros.data(), zeros.size());
    }();
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(WriteRawRecording(f, header, seabed, imagery, TrackModel{}, pings));
    std::rewind(f);

    FramedReaderConfig config;
    config.bufferBytes = 1 << 24;
    config.maxRecordBytes = 1 << 24;
    CFramedReader reader(config);
    std::size_t room = 0;
    // One reservation of the whole 16 MiB buffer and one fread must hold the entire three-ping
    // file, because the reader is fed only once before Next is called.
    std::uint8_t* into = reader.Reserve(config.bufferBytes, room);
    reader.Commit(std::fread(into, 1, room, f));
    std::fclose(f);

    std::vector<std::uint32_t> types;
    std::string cmd, aux;
    std::vector<std::uint8_t> sonar;
    FramedRecord rec;
    // Sonar and aux payloads are concatenated in record order, so the comparisons below pass
    // however the writer splits the bytes into records.
    while (reader.Next(rec)) {
        types.push_back(rec.recordType);
        const char* text = reinterpret_cast<const char*>(rec.Payload());
        if (rec.recordType == REC_RAW_CMD) cmd.append(text, rec.PayloadBytes());
        if (rec.recordType == REC_RAW_AUX) aux.append(text, rec.PayloadBytes());
        if (rec.recordType == REC_RAW_SONAR) sonar.insert(sonar.end(), rec.Payload(), rec.Payload() + rec.PayloadBytes());
        EXPECT_LE(rec.totalLength, 65536u + 28u) << "sonar bytes come in socket-sized reads";
    }
    // At least the file header, the command record, and one sonar and one aux record per ping.
    ASSERT_GE(types.size(), 2 + 2 * pings);
    EXPECT_EQ(types[0], REC_FILE_HEADER);
    EXPECT_EQ(types[1], REC_RAW_CMD);
    EXPECT_EQ(cmd, DeviceInfoReply("KX310A"));

    std::vector<std::uint8_t> expected;
    std::string expectedAux;
    const SeabedPingGenerator generator(seabed);
    // The generator is rebuilt from the same models and ping indices, so the expected bytes match
    // only if the writer used ping numbers 0 to pings-1 in that order.
    for (unsigned i = 0; i < pings; ++i) {
        const SonarPing ping = MakeSonarPing(seabed, imagery, generator.MakePing(i));
        expected.insert(expected.end(), ping.blocks.begin(), ping.blocks.end());
        expectedAux += SensorText(seabed, TrackModel{}, i);
    }
    EXPECT_EQ(sonar, expected);
    EXPECT_EQ(aux, expectedAux);
}
