// The command builders: the exact text of every builder (under the C and a
// comma-decimal locale) and the builder convention at and around the capacity.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <string>

#include "core/commands/SonarCommands.h"

namespace {

// One builder call on a 256-byte destination.
using Build = std::function<int(char* dst, int cap, int& len)>;

// One row of the golden table: the name is the trace label when the row fails, and the text is the
// exact output expected, which may include a zero byte.
struct Golden {
    const char* name;
    Build build;
    std::string text;
};

// Fills the destination with '#' so a missing terminator shows, and checks that the byte at the
// reported length is zero. It keeps the whole text with its explicit length, so an embedded zero
// byte survives. A nonzero result gives "<failed>", which matches no golden text, so a failing
// builder shows up as a text mismatch with its code written to rc.
std::string Built(const Build& build, int cap = kCmdBufferSize, int* rc = nullptr) {
    char dst[600];
    std::memset(dst, '#', sizeof dst);
    int len = -7;
    const int result = build(dst, cap, len);
    if (rc) *rc = result;
    if (result != 0) return "<failed>";
    EXPECT_EQ('\0', dst[len]) << "terminating zero";
    return std::string(dst, static_cast<std::size_t>(len));
}

std::vector<Golden> GoldenTable() {
    using std::string;
    // The zero at index 1 and the ',' and '*' bytes are copied as they are. The expected text is
    // 19 prefix bytes plus these 8 plus the 5-byte "*ff\r\n", so 32, and it is built with an
    // explicit length because a C-string literal would stop at the zero.
    const std::array<uint8_t, 8> withZero = {'1', 0, 'x', ',', '*', 'x', 'x', 'x'};
    return {
        {"sysrun on", [](char* d, int c, int& l) { return BuildCmdSysrunOn(d, c, l); }, "$cmd,sysrun,1*ff\r\n"},
        {"sysrun off", [](char* d, int c, int& l) { return BuildCmdSysrunOff(d, c, l); }, "$cmd,sysrun,0*ff\r\n"},
        {"parasync 0", [](char* d, int c, int& l) { return BuildCmdParasyncBegin(d, c, l); },
         "$cmd,set,parasync,0*ff\r\n"},
        {"parasync 1", [](char* d, int c, int& l) { return BuildCmdParasyncEnd(d, c, l); },
         "$cmd,set,parasync,1*ff\r\n"},
        {"surveypara 30 m", [](char* d, int c, int& l) { return BuildCmdSurveyPara(0, 50987, 3936, 30.0f, d, c, l); },
         "$cmd,set,surveypara,0,50987,3936,3000*ff\r\n"},
        {"surveypara 12.345 m truncates",
         [](char* d, int c, int& l) { return BuildCmdSurveyPara(1, 0, 200000, 12.345f, d, c, l); },
         "$cmd,set,surveypara,1,0,200000,1234*ff\r\n"},
        {"desamplepara", [](char* d, int c, int& l) { return BuildCmdDesamplePara(1, 10, 2, d, c, l); },
         "$cmd,set,desamplepara,1,10,2*ff\r\n"},
        {"workmode", [](char* d, int c, int& l) { return BuildCmdWorkMode(1, d, c, l); }, "$cmd,set,workmode,1*ff\r\n"},
        {"powsavelevel", [](char* d, int c, int& l) { return BuildCmdPowSaveLevel(0, d, c, l); },
         "$cmd,set,powsavelevel,0*ff\r\n"},
        {"signalpara through the tables",
         [](char* d, int c, int& l) { return BuildCmdSignalPara(1, 410, 10000, 2000, 199, 434, 0, d, c, l); },
         "$cmd,set,signalpara,2,410,5,2000,199*ff\r\n$cmd,set,freqpara,434,0*ff\r\n"},
        {"signalpara keys outside the tables",
         [](char* d, int c, int& l) { return BuildCmdSignalPara(7, 400, 777, 30, 180, 1, 2, d, c, l); },
         "$cmd,set,signalpara,0,400,0,30,180*ff\r\n$cmd,set,freqpara,1,2*ff\r\n"},
        {"beamformpara 160 deg model 10", [](char* d, int c, int& l) { return BuildCmdBeamformPara(4, 10, 160, d, c, l); },
         "$cmd,set,beamformpara,10,8*ff\r\n"},
        {"beamformpara 160 deg model 12", [](char* d, int c, int& l) { return BuildCmdBeamformPara(0, 12, 160, d, c, l); },
         "$cmd,set,beamformpara,0,8*ff\r\n"},
        {"beamformpara 160 deg model 16", [](char* d, int c, int& l) { return BuildCmdBeamformPara(7, 16, 160, d, c, l); },
         "$cmd,set,beamformpara,13,8*ff\r\n"},
        {"beamformpara angle outside", [](char* d, int c, int& l) { return BuildCmdBeamformPara(9, 10, 100, d, c, l); },
         "$cmd,set,beamformpara,0,0*ff\r\n"},
        {"uploadpara", [](char* d, int c, int& l) { return BuildCmdUploadPara(0, 1, d, c, l); },
         "$cmd,set,uploadpara,0,1*ff\r\n"},
        {"gainrange", [](char* d, int c, int& l) { return BuildCmdGainRange(10, 120, d, c, l); },
         "$cmd,set,gainrange,10,120*ff\r\n"},
        {"tvgpara", [](char* d, int c, int& l) { return BuildCmdTvgPara(2200000, 100, 60.0f, 20.5f, d, c, l); },
         "$cmd,set,tvgpara,2200000,100,60.000000,20.500000*ff\r\n"},
        {"tvgpara above the int range", [](char* d, int c, int& l) { return BuildCmdTvgPara(4294967295u, 1, 0, 0, d, c, l); },
         "$cmd,set,tvgpara,4294967295,1,0.000000,0.000000*ff\r\n"},
        {"agcpara", [](char* d, int c, int& l) { return BuildCmdAgcPara(0, 4500, 0, 0, 0, 4096, d, c, l); },
         "$cmd,set,agcpara,0,4500,0,0,0,4096*ff\r\n"},
        {"svspara", [](char* d, int c, int& l) { return BuildCmdSvsPara(1, 1500.0f, d, c, l); },
         "$cmd,set,svspara,1,1500.000000*ff\r\n"},
        {"attcomp", [](char* d, int c, int& l) { return BuildCmdAttComp(11, -1.25f, 0.5f, 0.0f, d, c, l); },
         "$cmd,set,attcomp,11,0,-1.250000,0.500000,0.000000*ff\r\n"},
        {"emitbeamwidth 2", [](char* d, int c, int& l) { return BuildCmdEmitBeamWidth(2, d, c, l); },
         "$cmd,set,emitbeamwidth,0000000000000002*ff\r\n"},
        {"emitbeamwidth 64-bit", [](char* d, int c, int& l) { return BuildCmdEmitBeamWidth(0xABCDEF0123456789ull, d, c, l); },
         "$cmd,set,emitbeamwidth,abcdef0123456789*ff\r\n"},
        {"reserve 12 characters", [](char* d, int c, int& l) { return BuildCmdReserve(d, c, "ABCDEFGHIJKL", l); },
         "$cmd,set,reserve,ABCDEFGHIJKL*ff\r\n"},
        {"reserve 11 characters", [](char* d, int c, int& l) { return BuildCmdReserve(d, c, "ABCDEFGHIJK", l); },
         "$cmd,set,reserve,2+00+0000331*ff\r\n"},
        {"reserve 13 characters", [](char* d, int c, int& l) { return BuildCmdReserve(d, c, "ABCDEFGHIJKLM", l); },
         "$cmd,set,reserve,2+00+0000331*ff\r\n"},
        {"reserve empty", [](char* d, int c, int& l) { return BuildCmdReserve(d, c, "", l); },
         "$cmd,set,reserve,2+00+0000331*ff\r\n"},
        {"installangle", [](char* d, int c, int& l) { return BuildCmdInstallAngle(-3, d, c, l); },
         "$cmd,set,installangle,-3*ff\r\n"},
        {"pctransch default", [](char* d, int c, int& l) {
             return BuildCmdPcTransCh({'1', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}, d, c, l);
         },
         "$cmd,set,pctransch,1xxxxxxx*ff\r\n"},
        {"pctransch with a zero byte", [withZero](char* d, int c, int& l) { return BuildCmdPcTransCh(withZero, d, c, l); },
         string("$cmd,set,pctransch,1\0x,*xxx*ff\r\n", 32)},
        {"debug 0", [](char* d, int c, int& l) { return BuildCmdDebug(0, d, c, l); }, "$cmd,set,debug,0*ff\r\n"},
        {"debug 4 appends a fragment", [](char* d, int c, int& l) { return BuildCmdDebug(4, d, c, l); },
         "$cmd,set,debug,4*ff\r\n$cmd,set,uploadpara,0,0*ff"},
        {"arraysel", [](char* d, int c, int& l) { return BuildCmdArraySel(2, d, c, l); }, "$cmd,set,arraysel,2*ff\r\n"},
        {"amdataen", [](char* d, int c, int& l) { return BuildCmdAmDataEn(1, d, c, l); }, "$cmd,set,amdataen,1*ff\r\n"},
        {"syncmode", [](char* d, int c, int& l) { return BuildCmdSyncMode(1, 0, d, c, l); },
         "$cmd,set,syncmode,1,0*ff\r\n"},
        {"ppsmode", [](char* d, int c, int& l) { return BuildCmdPpsMode(2, 1, d, c, l); }, "$cmd,set,ppsmode,2,1*ff\r\n"},
        {"timesource", [](char* d, int c, int& l) { return BuildCmdTimeSource(10, 115200, 1, 3, d, c, l); },
         "$cmd,set,timesource,10,3*ff\r\n$cmd,set,serialuart,10,115200,1*ff\r\n"},
        {"possource", [](char* d, int c, int& l) { return BuildCmdPosSource(10, 9600, 0, 1, d, c, l); },
         "$cmd,set,possource,10,1*ff\r\n$cmd,set,serialuart,10,9600,0*ff\r\n"},
        {"rtksource", [](char* d, int c, int& l) { return BuildCmdRtkSource(0, 0, 0, 0, d, c, l); },
         "$cmd,set,rtksource,0,0*ff\r\n$cmd,set,serialuart,0,0,0*ff\r\n"},
        {"attsource", [](char* d, int c, int& l) { return BuildCmdAttSource(11, 19200, 0, 2, d, c, l); },
         "$cmd,set,attsource,11,2*ff\r\n$cmd,set,serialuart,11,19200,0*ff\r\n"},
        {"headsource", [](char* d, int c, int& l) { return BuildCmdHeadSource(11, 4800, 2, 5, d, c, l); },
         "$cmd,set,headsource,11,5*ff\r\n$cmd,set,serialuart,11,4800,2*ff\r\n"},
        {"svssource", [](char* d, int c, int& l) { return BuildCmdSvsSource(2, 38400, 0, 4, d, c, l); },
         "$cmd,set,svssource,2,4*ff\r\n$cmd,set,serialuart,2,38400,0*ff\r\n"},
        {"headingip ignores its values", [](char* d, int c, int& l) { return BuildCmdHeadingIp(1, 2, 3, 4, 5, d, c, l); },
         "$cmd,set,headingip,192,168,1,31,5003*ff\r\n"},
        {"headingip with other values", [](char* d, int c, int& l) { return BuildCmdHeadingIp(0, 0, 0, 0, 0, d, c, l); },
         "$cmd,set,headingip,192,168,1,31,5003*ff\r\n"},
    };
}

// Runs the golden table under each locale named by the parameter. SetUp copies the current locale
// name into a std::string, because the pointer setlocale returns may be overwritten by the next
// call. If the requested locale is not installed, the test is skipped rather than failed.
class SonarCommandText : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_saved = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    }
    // Restores the saved locale so later tests run under the locale that was active before this
    // one.
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }
    std::string m_saved;
};

TEST_P(SonarCommandText, EveryBuilderGivesItsExactText) {
    for (const Golden& g : GoldenTable()) {
        SCOPED_TRACE(g.name);
        // Starts at 1, so a Built call that never wrote rc would fail the zero check.
        int rc = 1;
        EXPECT_EQ(g.text, Built(g.build, kCmdBufferSize, &rc));
        EXPECT_EQ(0, rc);
        // A second call into a real array of exactly the standard capacity, checking that the
        // reported length equals the golden text length without going through Built's larger
        // scratch buffer.
        int len = 0;
        char dst[kCmdBufferSize];
        g.build(dst, kCmdBufferSize, len);
        EXPECT_EQ(static_cast<int>(g.text.size()), len);
    }
}

// The name generator maps "C" to C_locale and every other locale to comma_decimal_locale, since
// test names may not contain the '.' and '-' of "de_DE.UTF-8".
INSTANTIATE_TEST_SUITE_P(Locales, SonarCommandText, ::testing::Values("C", "de_DE.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C_locale" : "comma_decimal_locale";
                         });

// Below, equal to and above the text length: the text fits only with room for
// its terminating zero; a failure copies nothing, says how many bytes are
// missing and still reports the length.
TEST(SonarCommandConvention, CapacityBelowEqualAbove) {
    // The text is 35 characters, so n is 35 and success needs a capacity of at least 36.
    const std::string svs = "$cmd,set,svspara,1,1500.000000*ff\r\n";
    const int n = static_cast<int>(svs.size());
    struct Case {
        int cap;
        int rc;
    };
    // The failure code is the capacity minus n+1, the negative count of missing bytes. A capacity
    // of 35 gives -1, 34 gives -2, 0 gives -36 and -5 gives -41, and len is 35 every time.
    for (const Case& c : {Case{n + 1, 0}, Case{n + 50, 0}, Case{n, -1}, Case{n - 1, -2}, Case{0, -(n + 1)},
                          Case{-5, -(n + 6)}}) {
        SCOPED_TRACE(c.cap);
        char dst[128];
        std::memset(dst, '#', sizeof dst);
        int len = -1;
        EXPECT_EQ(c.rc, BuildCmdSvsPara(1, 1500.0f, dst, c.cap, len));
        EXPECT_EQ(n, len);
        // Compares as a C string, which only works if the builder wrote the terminating zero; on
        // failure the first byte must still be the fill character.
        if (c.rc == 0) EXPECT_EQ(svs, std::string(dst));
        else EXPECT_EQ('#', dst[0]) << "nothing copied";
    }
}

// Builders with a limit of their own never use more than it; those that take
// the caller's capacity use it whole; a null destination is never written.
TEST(SonarCommandConvention, OwnLimitsAndCallerCapacity) {
    int len = 0;
    char big[2048];
    // The stop command never takes more than 64 bytes, whatever is offered.
    EXPECT_EQ(0, BuildCmdSysrunOff(big, sizeof big, len));
    // "$cmd,sysrun,0*ff\r\n" is 18 characters, reported unchanged even though 2048 bytes are
    // offered.
    EXPECT_EQ(18, len);
    // The caller's capacity of the bracket and start commands holds.
    EXPECT_EQ(-1, BuildCmdParasyncBegin(big, 24, len));
    EXPECT_EQ(0, BuildCmdParasyncEnd(big, 25, len));
    // The start command is also 18 characters, so a capacity of 18 fails by one.
    EXPECT_EQ(-1, BuildCmdSysrunOn(big, 18, len));
    // "xx" is not 12 characters, so the 34-character default text is measured. The 34 comes from
    // the 17-character prefix, 12 default characters and the 5-byte tail.
    EXPECT_EQ(-1, BuildCmdReserve(big, 34, "xx", len));  // default text, 34 characters
    EXPECT_EQ(34, len);
    // A destination smaller than the builder's own 256 limits it.
    EXPECT_LT(BuildCmdHeadingIp(0, 0, 0, 0, 0, big, 10, len), 0);
    EXPECT_EQ(static_cast<int>(std::strlen("$cmd,set,headingip,192,168,1,31,5003*ff\r\n")), len);
    // With a null destination the builder returns a negative code and still reports the length it
    // would need.
    EXPECT_LT(BuildCmdWorkMode(0, nullptr, 256, len), 0);
    EXPECT_EQ(static_cast<int>(std::strlen("$cmd,set,workmode,0*ff\r\n")), len);
    // The pctransch length is 32 whatever its bytes are.
    EXPECT_EQ(0, BuildCmdPcTransCh({0, 0, 0, 0, 0, 0, 0, 0}, big, 33, len));
    EXPECT_EQ(32, len);
    EXPECT_EQ(-1, BuildCmdPcTransCh({0, 0, 0, 0, 0, 0, 0, 0}, big, 32, len));
}

}  // namespace
