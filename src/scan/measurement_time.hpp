// How long the analyser measures a sweep: the timing of "scan" and "scanraw" under the device's
// automatic settings, for both models. The worker waits for a measuring device by the slowest of
// them, and the simulated analyser paces itself by one. Every figure saturates instead of
// overflowing.
#pragma once

#include <chrono>
#include <cstdint>

namespace sparvik::scan {

using Micros = std::chrono::microseconds;

// What the analyser is asked to measure: frequencies in Hz, the repeat count in force.
struct MeasureRequest {
  std::uint64_t start = 0;
  std::uint64_t stop = 0;
  std::uint64_t points = 0;
  std::uint64_t repeat = 1;
};

// "scanraw" writes its records in blocks of this many, each once it is measured.
inline constexpr std::uint64_t kRecordsPerBlock = 20;

// The two models differ in how a frequency step becomes a resolution filter and sub-steps.
enum class Model { Smaller, Larger };

// How fast a model measures. Each sub-step of a point costs `settles` settling delays D of its
// filter plus `fixed` µs, and then, for each reading after the first, `repeat_settles` × D plus
// `per_repeat` µs.
struct Pace {
  Model model = Model::Smaller;
  std::uint64_t settles = 1;
  std::uint64_t fixed = 0;
  std::uint64_t repeat_settles = 0;
  std::uint64_t per_repeat = 0;
};

// The smaller model: one settling, 127 µs, then 111 µs per extra reading.
inline constexpr Pace kSmallerModel{Model::Smaller, 1, 127, 0, 111};

// The larger model waits k settling delays after each retune: 1 to 3 mostly, 6 at most.
inline constexpr std::uint64_t kTypicalRetuneSettles = 2;
inline constexpr std::uint64_t kMostRetuneSettles = 6;

// The larger model with `retune_settles` as its k: k × D after the retune, about 250 µs of
// retuning and reading, then D and about 20 µs per extra reading.
constexpr Pace larger_model(std::uint64_t retune_settles = kTypicalRetuneSettles) noexcept {
  return {Model::Larger, retune_settles, 250, 1, 20};
}

// A bound the larger model never exceeds: k = 6, 330 µs, and D + 50 µs per extra reading.
inline constexpr Pace kLargerModelBound{Model::Larger, kMostRetuneSettles, 330, 1, 50};

// One point measured with frequency step `step_hz` between points.
Micros point_time(const Pace& pace, std::uint64_t step_hz, std::uint64_t repeat) noexcept;

// One point of "scanraw", whose step is (stop - start) / points.
Micros scanraw_point_time(const Pace& pace, const MeasureRequest& request) noexcept;
// One block of "scanraw" records: the first 20 (or all, when fewer are asked for).
Micros scanraw_block_time(const Pace& pace, const MeasureRequest& request) noexcept;
// All points of "scanraw".
Micros scanraw_time(const Pace& pace, const MeasureRequest& request) noexcept;

// One point of "scan", whose step is (stop - start) / (points - 1).
Micros scan_point_time(const Pace& pace, const MeasureRequest& request) noexcept;
// The whole "scan": it writes nothing until every point is measured.
Micros scan_time(const Pace& pace, const MeasureRequest& request) noexcept;

// One of the figures above.
using MeasureTime = Micros (*)(const Pace&, const MeasureRequest&) noexcept;

// The longest `time` of the request on either model the program may meet: the smaller model's
// own figure or the larger model's bound, whichever is longer.
Micros slowest(MeasureTime time, const MeasureRequest& request) noexcept;

// The silence a read may wait while the device measures for `still_to_come`: twice that, for a
// device slower than its automatic settings, plus the read time-out of every other reply.
std::chrono::milliseconds measurement_allowance(Micros still_to_come) noexcept;

}  // namespace sparvik::scan
