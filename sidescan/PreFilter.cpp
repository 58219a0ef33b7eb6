// The pre-filter branch: for lines whose samples come as two's-complement raw
// magnitudes on a 216 kHz grid and carry interference from a 5 kHz comb
// (a DC offset and its harmonics).
//
// 1. Each sample becomes its magnitude: a sample with the top bit set is
//    complemented and one is added (the two's-complement absolute value).
// 2. Two fixed convolutions, each giving as many samples as the line (the
//    centred part of the full convolution of the line mirrored at its ends):
//    - 864 taps, 16-bit Q15: a Blackman-windowed sinc low-pass at 60 kHz, a
//      sharp band limit just above the highest interference band;
//    - 33 taps, 8-bit: a Hann-windowed sinc low-pass at 80 kHz that smooths
//      the sample-to-sample jitter the long filter leaves.
// 3. Forward real transform of the whole line, every bin within 250 Hz of DC
//    and of +-5, +-10, .. +-55 kHz (23 bands) set to zero, inverse transform.
// 4. Envelope: the magnitude of the result, smoothed by 30 passes of a
//    three-point mean (close to a Gaussian of 4.5 samples).
// 5. Scaling: divided by the maximum and multiplied by 2^31, rounded.
#include "sidescan/PreFilter.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/FloatConv.h"
#include "sidescan/PerfCounter.h"

namespace flankora {

namespace {

constexpr int kSmoothingPasses = 30;
constexpr double kBandLimitCutoffHz = 60000.0;
constexpr double kSmoothingCutoffHz = 80000.0;

struct Coefficients {
    std::array<std::int16_t, kBandLimitTaps> bandLimit{};
    float bandLimitSum = 0.0f;
    std::array<std::int8_t, kSmoothingTaps> smoothing{};
    float smoothingSum = 0.0f;
};

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

// Windowed-sinc low-pass taps with unit DC gain; `window` maps (i, taps) to the weight.
template <std::size_t Taps, typename Window>
std::array<double, Taps> LowPass(double cutoffHz, Window window) {
    const double fc = cutoffHz / kPreFilterGridRateHz;
    const double centre = (static_cast<double>(Taps) - 1.0) / 2.0;
    std::array<double, Taps> h{};
    double sum = 0.0;
    for (std::size_t i = 0; i < Taps; ++i) {
        h[i] = 2.0 * fc * Sinc(2.0 * fc * (static_cast<double>(i) - centre)) * window(static_cast<double>(i));
        sum += h[i];
    }
    for (double& v : h) v /= sum;
    return h;
}

Coefficients BuildCoefficients() {
    using std::numbers::pi;
    Coefficients c;
    const double longSpan = static_cast<double>(kBandLimitTaps) - 1.0;
    const auto longTaps = LowPass<kBandLimitTaps>(kBandLimitCutoffHz, [&](double i) {
        return 0.42 - 0.5 * std::cos(2.0 * pi * i / longSpan) + 0.08 * std::cos(4.0 * pi * i / longSpan);
    });
    int longSum = 0;
    for (std::size_t i = 0; i < kBandLimitTaps; ++i) {
        c.bandLimit[i] = static_cast<std::int16_t>(std::lround(longTaps[i] * 32767.0));
        longSum += c.bandLimit[i];
    }
    c.bandLimitSum = static_cast<float>(longSum);

    const double shortSpan = static_cast<double>(kSmoothingTaps) + 1.0;
    const auto shortTaps = LowPass<kSmoothingTaps>(
        kSmoothingCutoffHz, [&](double i) { return 0.5 - 0.5 * std::cos(2.0 * pi * (i + 1.0) / shortSpan); });
    const double shortPeak = *std::max_element(shortTaps.begin(), shortTaps.end());
    int shortSum = 0;
    for (std::size_t i = 0; i < kSmoothingTaps; ++i) {
        c.smoothing[i] = static_cast<std::int8_t>(std::lround(shortTaps[i] / shortPeak * 127.0));
        shortSum += c.smoothing[i];
    }
    c.smoothingSum = static_cast<float>(shortSum);
    return c;
}

const Coefficients& TheCoefficients() {
    static const Coefficients coefficients = BuildCoefficients();
    return coefficients;
}

// The work tables: the line as floats, a second line for the convolutions and
// the smoothing passes, the mirrored line a convolution reads, and the half
// spectrum of the real transform.
alignas(64) float g_signal[kPreFilterCapacity];
alignas(64) float g_scratch[kPreFilterCapacity];
alignas(64) float g_extended[kPreFilterCapacity + kBandLimitTaps - 1];
alignas(64) fftwf_complex g_spectrum[kPreFilterCapacity / 2 + 1];

// Transform plans for the current line length, made when the length first
// appears and kept until it changes.
struct TransformPlans {
    std::uint32_t length = 0;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};
TransformPlans g_plans;

void PlanTransforms(std::uint32_t n) {
    if (g_plans.length == n) return;
    if (g_plans.forward) fftwf_destroy_plan(g_plans.forward);
    if (g_plans.inverse) fftwf_destroy_plan(g_plans.inverse);
    const int len = static_cast<int>(n);
    // FFTW_ESTIMATE plans without touching the arrays.
    g_plans.forward = fftwf_plan_dft_r2c_1d(len, g_signal, g_spectrum, FFTW_ESTIMATE);
    g_plans.inverse = fftwf_plan_dft_c2r_1d(len, g_spectrum, g_signal, FFTW_ESTIMATE);
    g_plans.length = n;
}

void TakeMagnitudes(const std::uint32_t* x, std::uint32_t n, float* out) {
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = x[i];
        out[i] = (v & 0x80000000u) != 0 ? static_cast<float>(~v + 1u) : static_cast<float>(v);
    }
}

// Index t of a line of n samples mirrored at both ends (..., x1, x0 | x0, x1,
// ..., x(n-1) | x(n-1), x(n-2), ...), so a level that runs up to an end stays
// level through the filters.
std::int64_t Mirrored(std::int64_t t, std::int64_t n) {
    const std::int64_t period = 2 * n;
    std::int64_t r = t % period;
    if (r < 0) r += period;
    return r < n ? r : period - 1 - r;
}

// out[i] = sum over j of taps[j] x in[i + Taps/2 - j] / gain: the centred n
// samples of the full convolution of the mirrored line.
template <typename Tap, std::size_t Taps>
void ConvolveSame(const float* in, std::uint32_t n, const std::array<Tap, Taps>& taps, float gain, float* out) {
    constexpr std::int64_t centre = static_cast<std::int64_t>(Taps / 2);
    constexpr std::int64_t lead = static_cast<std::int64_t>(Taps) - 1 - centre;
    const std::int64_t len = n;
    // g_extended[p] holds the mirrored line at index p - lead.
    for (std::int64_t p = 0; p < len + static_cast<std::int64_t>(Taps) - 1; ++p) {
        g_extended[p] = in[Mirrored(p - lead, len)];
    }
    for (std::int64_t i = 0; i < len; ++i) {
        const float* window = g_extended + i + static_cast<std::int64_t>(Taps) - 1;
        float acc = 0.0f;
        for (std::size_t j = 0; j < Taps; ++j) acc += static_cast<float>(taps[j]) * window[-static_cast<std::int64_t>(j)];
        out[i] = acc / gain;
    }
}

void ZeroInterferenceBands(std::uint32_t n) {
    const std::int64_t lastBin = n / 2;
    const float binsPerHz = static_cast<float>(n) / kPreFilterGridRateHz;
    for (int k = 0; k <= kPreFilterBandPairs; ++k) {
        const float centre = static_cast<float>(k) * kPreFilterBandSpacingHz;
        const std::int64_t lo = std::max<std::int64_t>(
            0, std::llround((centre - kPreFilterBandHalfWidthHz) * binsPerHz));
        const std::int64_t hi = std::min<std::int64_t>(
            lastBin, std::llround((centre + kPreFilterBandHalfWidthHz) * binsPerHz));
        for (std::int64_t b = lo; b <= hi; ++b) {
            g_spectrum[b][0] = 0.0f;
            g_spectrum[b][1] = 0.0f;
        }
    }
}

void RemoveInterference(std::uint32_t n) {
    PlanTransforms(n);
    fftwf_execute(g_plans.forward);
    ZeroInterferenceBands(n);
    fftwf_execute(g_plans.inverse);
    const float unscale = 1.0f / static_cast<float>(n);
    for (std::uint32_t i = 0; i < n; ++i) g_signal[i] *= unscale;
}

// Magnitude of g_signal smoothed by the three-point passes; returns the
// buffer that holds the result.
const float* SmoothEnvelope(std::uint32_t n) {
    float* cur = g_signal;
    float* next = g_scratch;
    for (std::uint32_t i = 0; i < n; ++i) cur[i] = std::fabs(cur[i]);
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const float left = cur[i == 0 ? 0 : i - 1];
            const float right = cur[i + 1 < n ? i + 1 : i];
            next[i] = (left + cur[i] + right) / 3.0f;
        }
        std::swap(cur, next);
    }
    return cur;
}

void ScaleToTwoTo31(const float* envelope, std::uint32_t n, std::uint32_t* x) {
    const float peak = *std::max_element(envelope, envelope + n);
    if (!(peak > 0.0f) || !std::isfinite(peak)) {
        // Nothing left of the line (all zero, or all interference).
        std::fill(x, x + n, 0u);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        x[i] = platform::SaturatingRound<std::uint32_t>(envelope[i] / peak * 2147483648.0f);
    }
}

}  // namespace

void RunPreFilter(std::uint32_t* x, std::uint32_t n, std::uint64_t* stamps) {
    const Coefficients& c = TheCoefficients();
    if (n == 0) {
        for (int slot = 1; slot <= 4; ++slot) stamps[slot] = ReadPerfCounter();
        return;
    }
    TakeMagnitudes(x, n, g_signal);
    stamps[1] = ReadPerfCounter();
    ConvolveSame(g_signal, n, c.bandLimit, c.bandLimitSum, g_scratch);
    ConvolveSame(g_scratch, n, c.smoothing, c.smoothingSum, g_signal);
    stamps[2] = ReadPerfCounter();
    RemoveInterference(n);
    stamps[3] = ReadPerfCounter();
    ScaleToTwoTo31(SmoothEnvelope(n), n, x);
    stamps[4] = ReadPerfCounter();
}

void ResetPreFilter() {
    std::fill(std::begin(g_signal), std::end(g_signal), 0.0f);
    std::fill(std::begin(g_scratch), std::end(g_scratch), 0.0f);
    std::fill(std::begin(g_extended), std::end(g_extended), 0.0f);
    for (auto& bin : g_spectrum) {
        bin[0] = 0.0f;
        bin[1] = 0.0f;
    }
}

const std::array<std::int16_t, kBandLimitTaps>& BandLimitCoefficients() { return TheCoefficients().bandLimit; }
const std::array<std::int8_t, kSmoothingTaps>& SmoothingCoefficients() { return TheCoefficients().smoothing; }

}  // namespace flankora
