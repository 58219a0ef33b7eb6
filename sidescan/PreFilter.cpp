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
//    Away from the ends the two are one filter, applied as a product of
//    spectra; the few values at each end are summed directly.
// 3. Forward real transform of the whole line, every bin within 250 Hz of DC
//    and of +-5, +-10, .. +-55 kHz (23 bands) set to zero, inverse transform.
// 4. Envelope: the magnitude of the result, smoothed by 30 passes of a
//    three-point mean (close to a Gaussian of 4.5 samples).
// 5. Scaling: divided by the maximum and multiplied by 2^31, rounded.
#include "sidescan/PreFilter.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/FloatConv.h"
#include "sidescan/PerfCounter.h"

namespace flankora {

namespace {

constexpr int kSmoothingPasses = 30;
constexpr double kBandLimitCutoffHz = 60000.0;
constexpr double kSmoothingCutoffHz = 80000.0;

// The band limit followed by the smoothing filter, as one filter.
constexpr std::size_t kChainTaps = kBandLimitTaps + kSmoothingTaps - 1;
// Outputs this close to an end read the band-limited line mirrored there.
constexpr std::int64_t kSmoothingHalf = kSmoothingTaps / 2;

struct Coefficients {
    std::array<std::int16_t, kBandLimitTaps> bandLimit{};
    float bandLimitSum = 0.0f;
    std::array<std::int8_t, kSmoothingTaps> smoothing{};
    float smoothingSum = 0.0f;
    // Both tables over their sums, convolved.
    std::array<double, kChainTaps> chain{};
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

    for (std::size_t j = 0; j < kBandLimitTaps; ++j) {
        const double band = c.bandLimit[j] / static_cast<double>(longSum);
        for (std::size_t l = 0; l < kSmoothingTaps; ++l) c.chain[j + l] += band * c.smoothing[l] / shortSum;
    }
    return c;
}

const Coefficients& TheCoefficients() {
    static const Coefficients coefficients = BuildCoefficients();
    return coefficients;
}

// Smallest length of at least n whose only prime factors are 2, 3 and 5: the
// lengths FFTW transforms fastest.
constexpr std::uint32_t SmoothLength(std::uint32_t n) {
    for (;; ++n) {
        std::uint32_t rest = n;
        for (std::uint32_t p : {2u, 3u, 5u}) {
            while (rest % p == 0) rest /= p;
        }
        if (rest == 1) return n;
    }
}

// The chain filter runs through a transform of the mirrored line padded with
// zeros; the line, extended by the taps less one, must fit it unwrapped.
constexpr std::uint32_t ConvolutionLength(std::uint32_t n) {
    return SmoothLength(n + static_cast<std::uint32_t>(kChainTaps) - 1);
}
constexpr std::uint32_t kConvolutionCapacity = ConvolutionLength(kPreFilterCapacity);

// The work tables: the line as floats, a second line for the filters and the
// smoothing passes, the half spectrum of the line's real transform, the
// mirrored line the chain filter reads with its half spectrum, and the half
// spectrum of the chain filter (divided by the transform length).
alignas(64) float g_signal[kPreFilterCapacity];
alignas(64) float g_scratch[kPreFilterCapacity];
alignas(64) fftwf_complex g_spectrum[kPreFilterCapacity / 2 + 1];
alignas(64) float g_extended[kConvolutionCapacity];
alignas(64) fftwf_complex g_extendedSpectrum[kConvolutionCapacity / 2 + 1];
alignas(64) fftwf_complex g_chainResponse[kConvolutionCapacity / 2 + 1];

// Transform plans for the current line length, made when the length first
// appears and kept until it changes; the chain filter's spectrum goes with them.
struct TransformPlans {
    std::uint32_t length = 0;       // n, 0 when nothing is planned
    std::uint32_t convolution = 0;  // the chain filter's transform length
    fftwf_plan forward = nullptr;   // g_scratch -> g_spectrum
    fftwf_plan inverse = nullptr;   // g_spectrum -> g_signal
    fftwf_plan convolutionForward = nullptr;  // g_extended -> g_extendedSpectrum
    fftwf_plan convolutionInverse = nullptr;
};
TransformPlans g_plans;

void TakeChainSpectrum(const Coefficients& c) {
    const std::uint32_t len = g_plans.convolution;
    std::fill(g_extended, g_extended + len, 0.0f);
    for (std::size_t k = 0; k < kChainTaps; ++k) g_extended[k] = static_cast<float>(c.chain[k] / len);
    fftwf_execute(g_plans.convolutionForward);
    std::memcpy(g_chainResponse, g_extendedSpectrum, (len / 2 + 1) * sizeof(fftwf_complex));
}

void DestroyPlans() {
    for (fftwf_plan plan : {g_plans.forward, g_plans.inverse, g_plans.convolutionForward, g_plans.convolutionInverse}) {
        if (plan) fftwf_destroy_plan(plan);
    }
    g_plans = TransformPlans{};
}

void PlanTransforms(std::uint32_t n, const Coefficients& c) {
    if (g_plans.length == n) return;
    DestroyPlans();
    const int len = static_cast<int>(n);
    const std::uint32_t convolution = ConvolutionLength(n);
    // FFTW_ESTIMATE plans without touching the arrays.
    g_plans.forward = fftwf_plan_dft_r2c_1d(len, g_scratch, g_spectrum, FFTW_ESTIMATE);
    g_plans.inverse = fftwf_plan_dft_c2r_1d(len, g_spectrum, g_signal, FFTW_ESTIMATE);
    g_plans.convolutionForward =
        fftwf_plan_dft_r2c_1d(static_cast<int>(convolution), g_extended, g_extendedSpectrum, FFTW_ESTIMATE);
    g_plans.convolutionInverse =
        fftwf_plan_dft_c2r_1d(static_cast<int>(convolution), g_extendedSpectrum, g_extended, FFTW_ESTIMATE);
    g_plans.length = n;
    g_plans.convolution = convolution;
    TakeChainSpectrum(c);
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

// The chain filter over the mirrored line, as a product of spectra:
// out[i] = sum over k of chain[k] x in[i + kChainTaps/2 - k].
void FilterThroughTheSpectrum(const float* in, std::uint32_t n, float* out) {
    constexpr std::int64_t lead = static_cast<std::int64_t>(kChainTaps) - 1 - static_cast<std::int64_t>(kChainTaps / 2);
    const std::int64_t len = n;
    const std::int64_t extended = len + static_cast<std::int64_t>(kChainTaps) - 1;
    // g_extended[p] holds the mirrored line at index p - lead, zeros after it.
    for (std::int64_t p = 0; p < extended; ++p) {
        const std::int64_t t = p - lead;
        g_extended[p] = in[t >= 0 && t < len ? t : Mirrored(t, len)];
    }
    std::fill(g_extended + extended, g_extended + g_plans.convolution, 0.0f);
    fftwf_execute(g_plans.convolutionForward);
    for (std::uint32_t b = 0; b <= g_plans.convolution / 2; ++b) {
        const float re = g_extendedSpectrum[b][0];
        const float im = g_extendedSpectrum[b][1];
        g_extendedSpectrum[b][0] = re * g_chainResponse[b][0] - im * g_chainResponse[b][1];
        g_extendedSpectrum[b][1] = re * g_chainResponse[b][1] + im * g_chainResponse[b][0];
    }
    fftwf_execute(g_plans.convolutionInverse);
    std::copy(g_extended + (kChainTaps - 1), g_extended + (kChainTaps - 1) + n, out);
}

// The band-limited line at index k, summed directly:
// sum over j of bandLimit[j] x in[k + kBandLimitTaps/2 - j] / its sum.
double BandLimitedAt(const float* in, std::int64_t n, std::int64_t k, const Coefficients& c) {
    constexpr std::int64_t centre = kBandLimitTaps / 2;
    double acc = 0.0;
    for (std::size_t j = 0; j < kBandLimitTaps; ++j) {
        acc += c.bandLimit[j] * static_cast<double>(in[Mirrored(k + centre - static_cast<std::int64_t>(j), n)]);
    }
    return acc / c.bandLimitSum;
}

// Calls visit(i) once for each position i of a line of len samples that lies
// within `width` of an end.
template <typename Visit>
void ForEachNearTheEnds(std::int64_t len, std::int64_t width, Visit visit) {
    const std::int64_t head = std::min(width, len);
    for (std::int64_t i = 0; i < head; ++i) visit(i);
    for (std::int64_t i = std::max(head, len - width); i < len; ++i) visit(i);
}

// Outputs within kSmoothingHalf of an end, where the smoothing filter reads
// the band-limited line mirrored at that end, not the chain filter's view of
// the line: out[i] = sum over l of smoothing[l] x band[i + half - l] / its sum,
// band[] summed directly.
void FilterNearTheEnds(const float* in, std::uint32_t n, float* out, const Coefficients& c) {
    constexpr std::int64_t reach = 2 * kSmoothingHalf;  // band-limited values read, per end
    const std::int64_t len = n;
    // band[] at 0 .. reach-1 in slots 0 .. reach-1, at len-reach .. len-1 in
    // slots reach .. 2 reach-1 (on a short line the two ranges overlap).
    std::array<double, 2 * reach> band{};
    const auto slot = [&](std::int64_t k) { return k < reach ? k : k - len + 2 * reach; };
    ForEachNearTheEnds(len, reach, [&](std::int64_t k) { band[slot(k)] = BandLimitedAt(in, len, k, c); });
    ForEachNearTheEnds(len, kSmoothingHalf, [&](std::int64_t i) {
        double acc = 0.0;
        for (std::size_t l = 0; l < kSmoothingTaps; ++l) {
            acc += c.smoothing[l] * band[slot(Mirrored(i + kSmoothingHalf - static_cast<std::int64_t>(l), len))];
        }
        out[i] = static_cast<float>(acc / c.smoothingSum);
    });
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
    fftwf_execute(g_plans.forward);  // of g_scratch
    ZeroInterferenceBands(n);
    fftwf_execute(g_plans.inverse);
    const float unscale = 1.0f / static_cast<float>(n);
    for (std::uint32_t i = 0; i < n; ++i) g_signal[i] *= unscale;
}

// Under ThreadSanitizer the loader runs the version chooser before the
// sanitizer's runtime is up, which crashes; that build keeps the plain version.
#if defined(__SANITIZE_THREAD__)
#define TAMSEN_AVX2_CLONES
#else
#define TAMSEN_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// One three-point mean along the line, each end standing in for its missing
// neighbour (the line mirrored at its ends). Built for AVX2 too, which takes
// twice the samples per step where the processor has it.
TAMSEN_AVX2_CLONES void MeanOfThree(const float* __restrict in, std::uint32_t n,
                                                                   float* __restrict out) {
    if (n == 1) {
        out[0] = (in[0] + in[0] + in[0]) / 3.0f;
        return;
    }
    out[0] = (in[0] + in[0] + in[1]) / 3.0f;
    for (std::uint32_t i = 1; i + 1 < n; ++i) out[i] = (in[i - 1] + in[i] + in[i + 1]) / 3.0f;
    out[n - 1] = (in[n - 2] + in[n - 1] + in[n - 1]) / 3.0f;
}

// The magnitude of g_signal smoothed by the three-point passes; returns the
// buffer that holds the result.
const float* SmoothEnvelope(std::uint32_t n) {
    float* cur = g_signal;
    float* next = g_scratch;
    for (std::uint32_t i = 0; i < n; ++i) cur[i] = std::fabs(cur[i]);
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        MeanOfThree(cur, n, next);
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

void ZeroSpectrum(fftwf_complex* spectrum, std::size_t bins) {
    for (std::size_t b = 0; b < bins; ++b) {
        spectrum[b][0] = 0.0f;
        spectrum[b][1] = 0.0f;
    }
}

}  // namespace

void BandLimitAndSmooth(const float* in, std::uint32_t n, float* out) {
    const Coefficients& c = TheCoefficients();
    PlanTransforms(n, c);
    FilterThroughTheSpectrum(in, n, out);
    FilterNearTheEnds(in, n, out, c);
}

void RunPreFilter(std::uint32_t* x, std::uint32_t n, std::uint64_t* stamps) {
    if (n == 0) {
        for (int slot = 1; slot <= 4; ++slot) stamps[slot] = ReadPerfCounter();
        return;
    }
    TakeMagnitudes(x, n, g_signal);
    stamps[1] = ReadPerfCounter();
    BandLimitAndSmooth(g_signal, n, g_scratch);
    stamps[2] = ReadPerfCounter();
    RemoveInterference(n);
    stamps[3] = ReadPerfCounter();
    ScaleToTwoTo31(SmoothEnvelope(n), n, x);
    stamps[4] = ReadPerfCounter();
}

void ResetPreFilter() {
    // The chain filter's spectrum is among the tables, so the plans that go with it
    // are made again by the next line.
    DestroyPlans();
    std::fill(std::begin(g_signal), std::end(g_signal), 0.0f);
    std::fill(std::begin(g_scratch), std::end(g_scratch), 0.0f);
    std::fill(std::begin(g_extended), std::end(g_extended), 0.0f);
    ZeroSpectrum(g_spectrum, std::size(g_spectrum));
    ZeroSpectrum(g_extendedSpectrum, std::size(g_extendedSpectrum));
    ZeroSpectrum(g_chainResponse, std::size(g_chainResponse));
}

const std::array<std::int16_t, kBandLimitTaps>& BandLimitCoefficients() { return TheCoefficients().bandLimit; }
const std::array<std::int8_t, kSmoothingTaps>& SmoothingCoefficients() { return TheCoefficients().smoothing; }

}  // namespace flankora
