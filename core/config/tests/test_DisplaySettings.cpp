// The display settings record, its ini section and the colour maps.
#include <cstring>

#include "ConfigTestSupport.h"

using namespace config_test;

namespace {

// A colour-map file whose entry i is `base + i`, little-endian.
std::string ColourFile(uint32_t base, std::size_t bytes) {
    // Bytes past the last whole four-byte entry stay zero, so 4097 bytes give 1024 entries plus
    // one zero byte. Each value is stored low byte first: with base 0x00102030, entry 1 is
    // 0x00102031 and is written as 31 20 10 00.
    std::string s(bytes, '\0');
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
        const uint32_t v = base + static_cast<uint32_t>(i / 4);
        s[i] = static_cast<char>(v & 0xFF);
        s[i + 1] = static_cast<char>((v >> 8) & 0xFF);
        s[i + 2] = static_cast<char>((v >> 16) & 0xFF);
        s[i + 3] = static_cast<char>((v >> 24) & 0xFF);
    }
    return s;
}

bool IsFallbackRamp() {
    for (std::size_t i = 0; i < kColourMapEntries; ++i) {
        // This is the ramp the loader falls back to: i * 255 / 1023, truncated, then times 257 so
        // the same byte fills both low bytes. Entry 0 is 0, entry 512 is 127 * 257 = 32639 and
        // entry 1023 is 255 * 257 = 0xFFFF.
        const uint32_t v = static_cast<uint32_t>(i * 255 / 1023);
        if (g_colourMap[i] != v * 257u) return false;
    }
    return true;
}

using DisplaySettingsTest = ConfigLocaleTest;

}  // namespace

TEST(ColourMapNames, IndexToFile) {
    // Indexes 0 to 8 name the nine map files. The cases show that 9 and 0xFFFFFFFF both give
    // copper.clr, the same name as index 0.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "copper.clr"}, {1, "gray.clr"},   {2, "hot.clr"},  {3, "spring.clr"}, {4, "bone.clr"},
        {5, "cool.clr"},   {6, "jet.clr"},    {7, "parula.clr"}, {8, "pink.clr"}, {9, "copper.clr"},
        {0xFFFFFFFFu, "copper.clr"},
    };
    for (auto [index, name] : cases) EXPECT_STREQ(name, ColourMapFileName(index)) << index;
}

TEST_F(ConfigTest, ColourMapFileMustBeExactly4096Bytes) {
    struct Case {
        std::size_t bytes;  // 0: no file
        bool used;
    };
    // 4096 bytes are 1024 four-byte entries, indexes 0 to 1023. A file one byte short, one byte
    // over, or no file at all is refused.
    const Case cases[] = {{4095, false}, {4096, true}, {4097, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The file is removed first so the no-file case (0) does not pick up the file left by the
        // previous case.
        fs::remove(Path("jet.clr"));
        if (c.bytes) WriteText(Path("jet.clr"), ColourFile(0x00102030, c.bytes));
        // The map is filled with one fixed value before each call, so the checks below show the
        // map was rewritten by this call.
        std::fill(std::begin(g_colourMap), std::end(g_colourMap), 0xDEADBEEFu);
        // The message count is taken before the call so each case sees only the message it caused
        // itself.
        const std::size_t boxesBefore = Boxes().size();

        EXPECT_EQ(c.used, LoadColourMap(6));

        if (c.used) {
            EXPECT_EQ(boxesBefore, Boxes().size());
            EXPECT_EQ(0x00102030u, g_colourMap[0]);
            EXPECT_EQ(0x00102030u + 1023u, g_colourMap[1023]);
        } else {
            // A refused file shows exactly one message, which names the file, and leaves the
            // fallback ramp in the map.
            ASSERT_EQ(boxesBefore + 1, Boxes().size());
            EXPECT_EQ("颜色文件丢失或损坏：jet.clr", Boxes().back());
            EXPECT_TRUE(IsFallbackRamp());
            EXPECT_EQ(0u, g_colourMap[0]);
            EXPECT_EQ(0x0000FFFFu, g_colourMap[1023]);
        }
    }
}

TEST_F(ConfigTest, DisplayDefaults) {
    // Copper is map index 0, so finding entry 0 equal to 7 shows that InitDisplayDefaults loaded
    // it.
    WriteText(Path("copper.clr"), ColourFile(7, kColourMapFileBytes));
    g_systemCfg.SnrMax = 200.0f;
    g_systemCfg.IntensityMax = 60.0f;
    g_systemCfg.AmplitudeMax = 100.0f;
    g_systemCfg.SnrMin = 1.0f;
    g_systemCfg.IntensityMin = 10.0f;
    g_systemCfg.AmplitudeMin = 2.0f;
    g_imagePara.ConstFactory = 0.0326f;
    g_imagePara.ConstOffset = 2.7726f;
    // This is set beforehand to show that InitDisplayDefaults leaves it alone.
    g_displayPara.DepthScaleRange = 30;

    InitDisplayDefaults();

    const DisplayPara& d = g_displayPara;
    EXPECT_EQ(0xCDCDCDu, d.paraWordColor);
    EXPECT_EQ(255u, d.resultColor);
    EXPECT_EQ(255u, d.gateColor);
    EXPECT_EQ(0xCDCDCDu, d.autoGateColor);
    EXPECT_EQ(0u, d.ambkcolor);
    for (uint32_t sw : {d.DisAm, d.DisPara, d.DisGrid, d.DisRuler, d.DisLogo, d.DisDepth, d.DisGate, d.DisProbeView,
                        d.DisResult, d.DisWorkInfo, d.DisAll})
        EXPECT_EQ(1u, sw);
    EXPECT_EQ(27u, d.TimeZone);
    EXPECT_EQ(8, d.TimeZoneHour);
    EXPECT_EQ(0, d.TimeZoneMinute);
    EXPECT_EQ(1u, d.DisplayForm);
    EXPECT_EQ(30u, d.DepthScaleRange);  // not a setting of its own
    EXPECT_EQ(7u, g_colourMap[0]);      // copper loaded
    EXPECT_TRUE(Boxes().empty());

    const ImagePara& p = g_imagePara;
    // The factor expectations fit (51 - setting) / 101. Setting 0 gives 51/101; later, brightness
    // -50 gives 101/101 and contrast 50 gives 1/101.
    EXPECT_EQ(static_cast<float>(51.0 / 101.0), p.BrightnessFactor);
    EXPECT_EQ(static_cast<float>(51.0 / 101.0), p.ContrastFactor);
    EXPECT_EQ(0.0f, p.Gamma);
    // The six value ranges are copied over from the SystemCfg values set above.
    EXPECT_EQ(200.0f, p.SnrMax);
    EXPECT_EQ(60.0f, p.IntensityMax);
    EXPECT_EQ(100.0f, p.AmplitudeMax);
    EXPECT_EQ(1.0f, p.SnrMin);
    EXPECT_EQ(10.0f, p.IntensityMin);
    EXPECT_EQ(2.0f, p.AmplitudeMin);
    EXPECT_EQ(0.0326f, p.ConstFactory);  // left as the SystemCfg reader set them
    EXPECT_EQ(2.7726f, p.ConstOffset);

    g_displayPara.BrightNess = -50;
    g_displayPara.Contrast = 50;
    g_displayPara.Gamma = -10;
    UpdateImageAdjust();
    EXPECT_EQ(static_cast<float>(101.0 / 101.0), g_imagePara.BrightnessFactor);
    EXPECT_EQ(static_cast<float>(1.0 / 101.0), g_imagePara.ContrastFactor);
    EXPECT_EQ(-10.0f, g_imagePara.Gamma);
}

TEST_P(DisplaySettingsTest, MissingSectionKeepsDefaultsAndWritingCreatesAll24Keys) {
    WriteText(Path("p.ini"), "[RealTimePara]\npower=200\n");
    g_displayPara = DisplayPara{};
    // The file holds only another section, so every display key reads its default. memcmp compares
    // the whole record byte for byte.
    ReadConfigSection("DisplayPara", File("p.ini"));
    const DisplayPara expected = DefaultDisplayPara();
    EXPECT_EQ(0, std::memcmp(&expected, &g_displayPara, sizeof expected));

    ASSERT_TRUE(WriteConfigSection("DisplayPara", File("p.ini")));
    const std::string text = ReadText(Path("p.ini"));
    // The text is cut at the section header so the RealTimePara text already in the file stays out
    // of the comparison.
    const std::string section = text.substr(text.find("[DisplayPara]"));
    // All 24 keys appear in write order, and colours are written as decimal integers: 13487565 is
    // 0xCDCDCD.
    EXPECT_EQ(
        "[DisplayPara]\nDisAm=1\nDisGrid=1\nDisRuler=1\nDisLogo=1\nDisPara=1\nDisDepth=1\nDisGate=1\n"
        "DisProbeView=1\nDisResult=1\nDisWorkInfo=1\nDisAll=1\nTimeZone=27\nTimeZoneHour=8\nTimeZoneMinute=0\n"
        "ambkcolor=0\nautoGateColor=13487565\ngateColor=255\nparaWordColor=13487565\nresultColor=255\n"
        "resultDisplayType=0\nDisplayForm=1\nBrightNess=0\nContrast=0\nGamma=0\n",
        section);
}

TEST_P(DisplaySettingsTest, SignedAndSixteenBitValues) {
    // 65531 keeps only its low 16 bits, 0xFFFB, which is -5 as a signed 16-bit value.
    WriteText(Path("p.ini"), "[DisplayPara]\nTimeZoneHour=65531\nTimeZoneMinute=-30\nBrightNess=-50\nambkcolor=x\n");
    ReadConfigSection("DisplayPara", File("p.ini"));
    EXPECT_EQ(-5, g_displayPara.TimeZoneHour);  // low 16 bits
    EXPECT_EQ(-30, g_displayPara.TimeZoneMinute);
    EXPECT_EQ(-50, g_displayPara.BrightNess);
    EXPECT_EQ(0u, g_displayPara.ambkcolor);  // not a number
    ASSERT_TRUE(WriteConfigSection("DisplayPara", File("w.ini")));
    const std::string w = ReadText(Path("w.ini"));
    // The leading newline ties each match to the start of a line. The stored negative values come
    // back out as negative decimals.
    EXPECT_NE(std::string::npos, w.find("\nTimeZoneHour=-5\r\n"));
    EXPECT_NE(std::string::npos, w.find("\nTimeZoneMinute=-30\r\n"));
    EXPECT_NE(std::string::npos, w.find("\nBrightNess=-50\r\n"));
}

INSTANTIATE_CONFIG_LOCALES(DisplaySettingsTest);

// Every colour map the program ships loads without a message, top byte 0.
TEST_F(ConfigTest, ShippedColourMapsLoad) {
    // Going four parents up from this source file, through tests, config and core, reaches the
    // tree that holds res.
    const fs::path res = fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "res";
    for (uint32_t index = 0; index <= 8; ++index) {
        const char* name = ColourMapFileName(index);
        ASSERT_TRUE(fs::exists(res / name)) << name;
        fs::copy_file(res / name, Path(name), fs::copy_options::overwrite_existing);
        EXPECT_TRUE(LoadColourMap(index)) << name;
        // Every entry of every shipped map must have a top byte of 0.
        for (uint32_t c : g_colourMap) ASSERT_EQ(0u, c >> 24) << name;
    }
    EXPECT_TRUE(Boxes().empty());
}
