// sss_display_repro_m: one side of one ping to 16-bit side-scan display values.
//
// The samples are reduced by the decimation factor (maximum of each group),
// given one gain for the whole line, a background level along the range, the
// altitude (first bottom return), and a range gain curve that brings the
// background to a fixed target; the result is scaled and saturated to the
// output full scale. All arithmetic is single precision; u32 values convert
// to float as unsigned.
#include "sidescan/SideScanLine.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/FloatConv.h"
#include "sidescan/FlankoraApi.h"
#include "sidescan/PerfCounter.h"
#include "sidescan/PreFilter.h"

namespace flankora {

namespace {

// The level every gain aims at: F(k) x gain settles at 2^32 / 12.
constexpr float kTwoTo32 = 4294967296.0f;
constexpr float kTwoToMinus31 = 4.656612873077393e-10f;

// Working storage shared by all calls: the decimated and scaled samples and
// their background level.
std::uint32_t g_decimated[kLineCapacity];
std::uint32_t g_background[kLineCapacity];

float AsFloat(std::uint32_t v) { return static_cast<float>(v); }

std::uint32_t FloorToU32(float v) { return platform::SaturatingCast<std::uint32_t>(std::floor(v)); }

// The polynomial of the gain estimate, of the share q of samples at or below
// a threshold: the threshold divided by it gives the line's reference level
// (degree 7, evaluated in this nested order).
float LevelCurve(float q) {
    return ((((((96.367805f * q - 293.4673f) * q + 354.67657f) * q - 214.47824f) * q + 68.048256f) * q -
             10.525043f) *
                q +
            1.9195076f) *
               q -
           0.010215306f;
}

bool IsUsableGain(float g) { return std::isfinite(g) && g > 0.0f; }

std::uint32_t MeanOf32(std::uint64_t sum) { return RoundToU32(static_cast<float>(sum) / 32.0f); }

// Moves the value at index `at` of an otherwise ascending window to its place.
void Resettle(std::array<std::uint32_t, 32>& window, std::size_t at) {
    while (at > 0 && window[at - 1] > window[at]) {
        std::swap(window[at - 1], window[at]);
        --at;
    }
    while (at + 1 < window.size() && window[at + 1] < window[at]) {
        std::swap(window[at + 1], window[at]);
        ++at;
    }
}

// F(1..16) take F(17), F(m-15..m) take F(m-16).
void FillBackgroundEnds(std::uint32_t m, std::uint32_t* F) {
    std::fill(F, F + 16, F[16]);
    std::fill(F + (m - 16), F + m, F[m - 17]);
}

struct Candidate {
    std::uint32_t start = 0;  // position h where the fast level rose above twice the slow one
    float sumBefore = 0.0f;   // Npre
    std::uint32_t countBefore = 0;  // Cpre
    float sumInside = 0.0f;   // Nin
    std::uint32_t count = 0;  // Y
};

float MeanBefore(const Candidate& c) { return c.sumBefore / AsFloat(c.countBefore); }
float MeanInside(const Candidate& c) { return c.sumInside / AsFloat(c.count); }

// mean_in^2 / mean_pre, 0 when mean_pre is 0.
float Contrast(const Candidate& c) {
    const float before = MeanBefore(c);
    if (before == 0.0f) return 0.0f;
    const float inside = MeanInside(c);
    return inside * inside / before;
}

// Weighted comparison of a closed candidate with the accepted one.
bool Outweighs(const Candidate& next, const Candidate& accepted) {
    const float acceptedContrast = Contrast(accepted);
    const float z = acceptedContrast == 0.0f ? 0.0f : Contrast(next) / acceptedContrast;
    const float a = accepted.count == 0 ? 0.0f : AsFloat(next.count) / AsFloat(accepted.count);
    const std::uint32_t cDivisor = accepted.countBefore + next.countBefore;
    const float c = cDivisor == 0 ? 0.0f : AsFloat(next.countBefore + next.count) / AsFloat(cDivisor);
    return 0.3f * a + 0.5f * z + 0.2f * c > 1.0f;
}

}  // namespace

float RoundHalfAway(float v) { return static_cast<float>(platform::RoundHalfAway(v)); }

std::uint32_t DecimateByMaximum(const std::uint32_t* x, std::uint32_t n, float f, std::uint32_t m,
                                std::uint32_t blanking, std::uint32_t* D) {
    D[0] = x[0];
    D[m - 1] = x[n - 1];
    float pos = f;
    std::uint32_t end = RoundToU32(f);
    std::uint32_t peak = 0;
    for (std::uint32_t k = 2; k + 1 <= m; ++k) {
        pos += f;
        const std::uint32_t nextEnd = RoundToU32(pos);
        // Group x(end+1) .. x(nextEnd); the running position stays inside x
        // even where the float sum drifts.
        const std::uint32_t first = end < n ? end + 1 : n;
        const std::uint32_t last = std::min(nextEnd, n);
        std::uint32_t v = x[first - 1];
        for (std::uint32_t i = first + 1; i <= last; ++i) v = std::max(v, x[i - 1]);
        D[k - 1] = v;
        if (k > blanking) peak = std::max(peak, v);
        end = nextEnd;
    }
    return peak;
}

float EstimateLineGain(const std::uint32_t* D, std::uint32_t m, std::uint32_t blanking, std::uint32_t M) {
    const std::uint32_t thr1 = RoundToU32(0.05f * AsFloat(M));
    const std::uint32_t thr2 = RoundToU32(0.15f * AsFloat(M));
    std::uint32_t above1 = 0;
    std::uint32_t above2 = 0;
    for (std::uint32_t j = blanking; j + 1 <= m; ++j) {
        above1 += D[j - 1] > thr1 ? 1u : 0u;
        above2 += D[j - 1] > thr2 ? 1u : 0u;
    }
    const float q1 = AsFloat(m - above1) / AsFloat(m);
    const float q2 = AsFloat(m - above2) / AsFloat(m);
    const float G = RoundHalfAway((AsFloat(thr1) / LevelCurve(q1) + AsFloat(thr2) / LevelCurve(q2)) * 0.5f);
    return kTwoTo32 / (12.0f * G);
}

void BackgroundRunningMean(const std::uint32_t* D, std::uint32_t m, std::uint32_t* F) {
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < 32; ++i) sum += D[i];  // D(1) .. D(32), the window of F(17)
    F[16] = MeanOf32(sum);
    for (std::uint32_t k = 18; k + 16 <= m; ++k) {
        sum += D[k + 14];  // D(k+15) comes in
        sum -= D[k - 18];  // D(k-17) goes out
        F[k - 1] = MeanOf32(sum);
    }
    FillBackgroundEnds(m, F);
}

void BackgroundOrderStatistic(const std::uint32_t* D, std::uint32_t m, std::uint32_t* F) {
    std::array<std::uint32_t, 32> window;
    std::copy(D + 1, D + 33, window.begin());  // D(2) .. D(33), the window of F(17)
    std::sort(window.begin(), window.end());
    F[16] = window[22];
    for (std::uint32_t k = 18; k + 16 <= m; ++k) {
        // D(k-16) goes out and D(k+16) takes its slot.
        const auto out = std::lower_bound(window.begin(), window.end(), D[k - 17]);
        *out = D[k + 15];
        Resettle(window, static_cast<std::size_t>(out - window.begin()));
        F[k - 1] = window[22];
    }
    FillBackgroundEnds(m, F);
}

void UpdateRangeGainCurve(const std::uint32_t* F, std::uint32_t start, std::uint32_t m, float ratio, bool restart,
                          float* state) {
    const float u = ratio * 12.0f / kTwoTo32;
    float v = 1.0f;
    for (std::uint32_t k = start; k <= m; ++k) {
        if (!restart) v = state[k - 1];
        v = v + ratio - u * AsFloat(F[k - 1]) * v;
        v = v > 1.0f ? v : 1.0f;  // also takes a NaN to 1.0
        v = v < 100.0f ? v : 100.0f;
        state[k - 1] = v;
    }
}

AltitudeWindow AltitudeSearchWindow(std::uint32_t m, float fs, float f, float soundSpeed, std::uint32_t minAltitudeDm,
                                    std::uint32_t maxAltitudeDm) {
    const float rate = fs / f;
    const float maxRange = AsFloat(m) * soundSpeed / rate * 0.5f;
    float hmin = AsFloat(minAltitudeDm) / 10.0f;
    float hmax = AsFloat(maxAltitudeDm) / 10.0f;
    hmin = std::min(hmin, maxRange - 0.5f);
    hmax = std::min(hmax, maxRange - 0.2f);
    hmax = std::max(hmax, hmin + 0.1f);
    const float first = RoundHalfAway(hmin * 2.0f / soundSpeed * rate) + 1.0f;
    const float last = RoundHalfAway(hmax * 2.0f / soundSpeed * rate) + 1.0f;
    // Kept within D(1) .. D(m) whatever the parameters.
    return {std::max(platform::SaturatingCast<std::uint32_t>(first), 1u),
            std::min(platform::SaturatingCast<std::uint32_t>(last), m)};
}

Altitude DetectAltitudeByThreshold(const std::uint32_t* D, AltitudeWindow window, std::uint32_t threshold) {
    std::uint32_t peak = 0;
    for (std::uint32_t j = window.first; j <= window.last; ++j) peak = std::max(peak, D[j - 1]);
    const std::uint32_t level = RoundToU32(AsFloat(threshold) / 10.0f * (AsFloat(peak) * 0.7f));
    Altitude result;
    result.sample = window.last;
    for (std::uint32_t j = window.first; j <= window.last; ++j) {
        if (D[j - 1] > level) {
            result.sample = j;
            break;
        }
    }
    result.level = AsFloat(peak) * kTwoToMinus31;
    return result;
}

Altitude DetectAltitudeStatistically(const std::uint32_t* D, const std::uint32_t* F, std::uint32_t start,
                                     std::uint32_t m, std::uint32_t scaledPeak) {
    Altitude result;
    if (start > m) return result;
    const std::uint32_t span = std::min(RoundToU32(AsFloat(m) / 5.0f), 300u);
    const std::uint32_t spanEnd = std::min(start + span, m);  // the background ends at m
    const std::uint32_t floorLevel = *std::min_element(F + (start - 1), F + spanEnd);

    float slow = AsFloat(floorLevel);
    float fast = slow;
    const float peakLevel = AsFloat(scaledPeak) / 32.0f;
    std::uint32_t count = 0;
    float sum = 0.0f;
    bool open = false;
    bool haveAccepted = false;
    Candidate current;
    Candidate accepted;
    for (std::uint32_t j = start; j <= m; ++j) {
        const float w = AsFloat(D[j - 1]);
        const float rate = peakLevel > slow ? 0.02f : (w - 3.0f * slow > 0.0f ? 0.0001f : 0.002f);
        ++count;
        fast = fast + 0.05f * (w - fast);
        slow = slow + rate * (w - slow);
        sum = sum + fast;
        if (!open && fast > 2.0f * slow) {
            open = true;
            current = Candidate{};
            current.start = j;
            current.sumBefore = sum;
            current.countBefore = count;
            sum = 0.0f;
        }
        // A candidate still open at the end of the line closes there, so every
        // opened candidate is judged and the altitude is 0 only when none opened.
        if (open && (1.2f * slow > fast || j == m)) {
            open = false;
            current.count = count;
            current.sumInside = sum;
            count = 0;
            sum = 0.0f;
            if (!haveAccepted || Outweighs(current, accepted)) {
                accepted = current;
                haveAccepted = true;
                result.sample = current.start;
            }
            result.level = Contrast(accepted);
        }
    }
    return result;
}

}  // namespace flankora

extern "C" void sss_display_repro_m(std::uint32_t* x, std::uint32_t n, std::uint8_t restart, float fs, float f,
                                    std::uint8_t backgroundMode, std::uint32_t inputFullScale, std::uint32_t,
                                    std::uint16_t outputFullScale, std::uint32_t blanking, float, float,
                                    float soundSpeed, std::uint32_t minAltitudeDm, std::uint32_t maxAltitudeDm,
                                    std::uint32_t altitudeThreshold, const float* options, float* state,
                                    std::uint16_t* out, std::uint32_t* outCount, std::uint32_t* altitudeSample,
                                    float* altitudeLevel, std::uint64_t* stamps) {
    using namespace flankora;
    stamps[0] = 0;
    if (RoundHalfAway(options[0]) == 1.0f) {
        n = std::min(n, kPreFilterCapacity);
        RunPreFilter(x, n, stamps);
    }

    stamps[5] = ReadPerfCounter();
    if (!(f >= 1.0f)) f = 1.0f;
    const float ratio = 48000.0f / fs * 0.005f;
    std::uint32_t m = FloorToU32(AsFloat(n) / f);
    if (m > kLineCapacity) {
        // Only as much of the line as the working arrays hold.
        m = kLineCapacity;
        n = std::min(n, FloorToU32(AsFloat(kLineCapacity) * f));
    }
    *outCount = m;
    blanking = std::max({blanking, 20u, RoundToU32(fs * 0.0005f * 0.5f)});
    const std::uint32_t start = std::floor(AsFloat(blanking) * f) > 17.0f ? blanking : 17u;

    if (m < kMinLineSamples || start > m) {
        // No background window fits, or the whole line is blanked: no
        // display values, and the side's state stays as it was.
        std::fill(out, out + m, std::uint16_t{0});
        *altitudeSample = 0;
        *altitudeLevel = 0.0f;
        stamps[10] = ReadPerfCounter();
        return;
    }

    const std::uint32_t peak = DecimateByMaximum(x, n, f, m, blanking, g_decimated);

    stamps[6] = ReadPerfCounter();
    // A line without a usable level distribution (all zero, flat) gives a
    // gain of infinity or below zero: that estimate is neither applied nor
    // kept. Without restart the smoothed gain of the previous pings then
    // stays as it was; on a restart there is no gain for this ping. A stored
    // gain that is not finite (the caller's array came corrupted) would stay
    // so under smoothing for good: the ping's own estimate replaces it.
    const float estimate = EstimateLineGain(g_decimated, m, blanking, peak);
    float gain = estimate;
    if (restart == 0 && std::isfinite(state[0])) {
        gain = IsUsableGain(estimate) ? 0.95f * state[0] + 0.05f * estimate : state[0];
    }
    std::uint32_t scaledPeak = peak;
    if (IsUsableGain(gain)) {
        state[0] = gain;
        for (std::uint32_t k = 0; k + 1 < m; ++k) g_decimated[k] = SaturateScaled(AsFloat(g_decimated[k]) * gain);
        scaledPeak = SaturateScaled(AsFloat(peak) * gain);
    }

    stamps[7] = ReadPerfCounter();
    if (backgroundMode != 0) {
        BackgroundRunningMean(g_decimated, m, g_background);
    } else {
        BackgroundOrderStatistic(g_decimated, m, g_background);
    }

    stamps[8] = ReadPerfCounter();
    const Altitude altitude =
        altitudeThreshold != 0
            ? DetectAltitudeByThreshold(
                  g_decimated, AltitudeSearchWindow(m, fs, f, soundSpeed, minAltitudeDm, maxAltitudeDm),
                  altitudeThreshold)
            : DetectAltitudeStatistically(g_decimated, g_background, start, m, scaledPeak);
    *altitudeSample = altitude.sample;
    *altitudeLevel = altitude.level;

    stamps[9] = ReadPerfCounter();
    state[1] = AsFloat(altitude.sample) / fs * 1500.0f * 0.5f;
    UpdateRangeGainCurve(g_background, start, m, ratio, restart != 0, state);

    const float scale = AsFloat(outputFullScale) / AsFloat(inputFullScale);
    const float outMax = AsFloat(outputFullScale);
    for (std::uint32_t k = 1; k <= m; ++k) {
        const float v = AsFloat(g_decimated[k - 1]) * state[std::max(k, start) - 1] * scale;
        out[k - 1] = v > outMax ? outputFullScale : static_cast<std::uint16_t>(RoundToU32(v));
    }
    stamps[10] = ReadPerfCounter();
}
