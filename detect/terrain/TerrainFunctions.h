#pragma once
// The building blocks of the terrain stage. Each works on one ping's fixed-size
// per-beam arrays (or on the first `length` entries of them for a sub-profile)
// and allocates nothing. Beam and profile indices start at 0.

#include <cstdint>

#include "detect/terrain/ToaCcccc.h"

namespace sondrek {

// A depth counts as a detection when it lies below this (metres).
constexpr float kValidDepthLimit = -1e-16f;

inline bool is_valid_depth(float depth) { return depth < kValidDepthLimit; }

// Per-beam geometry of one ping.
struct terrain_geometry {
    float theta[kBeamCount];      // beam angle, radians
    float cos_theta[kBeamCount];
    float tan_theta[kBeamCount];
    float rc[kBeamCount];         // vertical metres per sample: r * cos(theta)
    float rc_inv[kBeamCount];     // 1 / rc
    float r;                      // slant metres per sample: c / (2 fs)
};

// theta = angle / 180 * pi in f32; cos and tan in double from the f32 angle,
// stored as f32.
void compute_terrain_geometry(const float beam_angle[kBeamCount], float c, float fs,
                              terrain_geometry& geometry);

// 8, 4, 2 or 1 from the centre beam spacing (degrees between beams 318 and 319):
// below 0.125, 0.25, 0.5, otherwise.
int beam_spacing_factor(const float beam_angle[kBeamCount]);

// depth = -(sample_num * rc) for every beam.
void depths_from_samples(TOA_ccccc& toa, const terrain_geometry& geometry);

// sample_num = -depth / rc for every beam.
void samples_from_depths(TOA_ccccc& toa, const terrain_geometry& geometry);

// The ping's seabed depth estimate (metres, positive) from the set-1 depths.
float estimate_seabed_depth(const float depth[kBeamCount]);

// Clears every beam whose depth lies outside the window of +-(gate depth span x
// terrain_level) around the estimate, limited to the gates' depth span.
void apply_depth_window(TOA_ccccc& toa, float estimate, const float g0[kBeamCount],
                        const float g1[kBeamCount], const terrain_geometry& geometry,
                        int terrain_level);

// Clears set-2 beams whose sample number is more than 20 % away from a local
// order statistic of the set-1 sample numbers around the beam.
void local_median_check(const TOA_ccccc& set1, TOA_ccccc& set2);

// Clears beams whose energy (max x snr) is below `factor` times the mean energy
// of the beams around them.
void remove_weak_beams(TOA_ccccc& toa, float factor);

// --- Outlier removal along the profile --------------------------------------

// Lists the indices of the valid depths among the first `length`; returns how
// many there are.
int remove_zeros_compress_data(const float depth[], int length, int positions[]);

// Sets to 0 the depth of every valid point whose horizontal position x is out of
// the across-track order of its five following or five preceding valid points.
// The halves split at length / 2. Needs 20 valid points; returns how many were
// removed.
int multibeam_remove_slope(const float x[], float depth[], int length);

class neighbour_fit_memo;

// The fit test: each valid point against a straight line through its six
// nearest valid neighbours. `slope_first` runs multibeam_remove_slope twice
// before the fits; points it removes are reported too. `ratio` is the largest
// relative deviation allowed below 2 m; without slope_first it is 0.2. Sets
// reported[i] for each reported profile index; returns how many. With a memo
// (full profiles only) the lines of the previous fit test of the same profile
// are reused where a beam's neighbours did not change.
int remove_abnormal_polyfit(const float x[], const float depth[], const float sample_num[],
                            int length, bool slope_first, float ratio, bool reported[],
                            neighbour_fit_memo* memo = nullptr);

// The settings of the five uses of TOA_ccccc_remove_abnormal.
struct abnormal_setting {
    bool tracking;          // run the tracking walk first
    float tolerance;        // tracking tolerance outward from the longest smooth run
    bool slope_first;       // fit test with slope removal first
    float ratio;            // fit-test ratio (slope_first only)
};
constexpr abnormal_setting kAbnormalPlain{false, 0.0f, false, 0.2f};
constexpr abnormal_setting kAbnormalTrack01Fit01{true, 0.1f, true, 0.1f};
constexpr abnormal_setting kAbnormalTrack03Fit02{true, 0.3f, true, 0.2f};
constexpr abnormal_setting kAbnormalTrack03Fit005{true, 0.3f, true, 0.05f};
// Used on the interleaved sub-profiles.
constexpr abnormal_setting kAbnormalSubProfile{true, 0.1f, true, 0.1f};

// Tracking walk: from the end of the longest run of small relative steps,
// clears valid beams that stray from the running reference.
void remove_abnormal_tracking(TOA_ccccc& toa, int length, float tolerance);

// Median test: clears beams far from the medians of both sides.
void remove_abnormal_median(TOA_ccccc& toa, int length);

// Tracking (when set), median test and fit test on all 640 beams, clearing what
// they find. A memo carries the fit test's lines from one check of a profile to
// the next.
void TOA_ccccc_remove_abnormal(TOA_ccccc& toa, const float tan_theta[kBeamCount],
                               const abnormal_setting& setting,
                               neighbour_fit_memo* memo = nullptr);

// The same on the first `length` entries of a sub-profile; lists in `removed`
// the indices of every entry it cleared and returns how many.
int TOA_ccccc_remove_abnormal(TOA_ccccc& toa, int length, const float tan_theta[],
                              const abnormal_setting& setting, int removed[]);

// With fine beam spacing (spacing > 1), every spacing-th beam forms a profile of
// its own; each is checked by the sub-profile form of TOA_ccccc_remove_abnormal
// and what it removes is cleared in the full profile.
void check_interleaved_profiles(TOA_ccccc& set1, const float tan_theta[kBeamCount], int spacing);

// Terrain flag per beam from the local seabed slope of the set-2 profile
// (depth and horizontal) against each beam's angle: 2 within 20 degrees, 1
// within 30, else 0. All 0 with fewer than 20 valid depths.
void mirror_echo_search_angle(const TOA_ccccc& set2, const float theta[kBeamCount],
                              uint8_t terrain_flag[kBeamCount]);

// Clears beams deeper than 1.1 times most of their across-track neighbours.
void remove_deep_outliers(TOA_ccccc& toa, const float tan_theta[kBeamCount]);

// Re-selects set-3 beams among the detector's best candidates and clears
// isolated set-3 beams and the swath edges of its coverage.
void reselect_set3_and_clear_edges(TOA_ccccc& set3, const detect_debug_block& set3_debug,
                                   const terrain_geometry& geometry);

}  // namespace sondrek
