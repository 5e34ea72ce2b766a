#include "scan/measurement_time.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include "scan/command_channel.hpp"

namespace sparvik::scan {

namespace {

constexpr auto kMaxMicros = static_cast<std::uint64_t>(Micros::max().count());

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max()
                                                : product;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint64_t divide_up(std::uint64_t a, std::uint64_t b) noexcept {
  return a / b + (a % b != 0);
}

// How a point is measured: in this many sub-steps, each settling this long (µs) after a retune.
struct Resolution {
  std::uint64_t sub_steps;
  std::uint64_t settling;
};

// A settling delay by filter width: the smaller model's from this width up (widest first), the
// larger model's for this filter (narrowest first).
struct Settling {
  std::uint64_t bandwidth;  // Hz
  std::uint64_t micros;
};

// The smaller model: a bandwidth of twice the step within its limits, each sub-step covering half
// of it; the narrowest bandwidths settle for 6400 µs.
constexpr std::uint64_t kSmallerMinBandwidth = 2'600;
constexpr std::uint64_t kSmallerMaxBandwidth = 620'700;
constexpr Settling kSmallerSettling[] = {
    {191'000, 300}, {142'000, 350}, {75'000, 450}, {56'000, 650},
    {37'000, 700},  {18'000, 1100}, {9'000, 1700}, {5'000, 3300},
};
constexpr std::uint64_t kSmallerNarrowestSettling = 6400;

Resolution smaller_resolution(std::uint64_t step_hz) noexcept {
  const std::uint64_t bandwidth =
      std::clamp(saturating_mul(step_hz, 2), kSmallerMinBandwidth, kSmallerMaxBandwidth);
  const auto row = std::ranges::find_if(
      kSmallerSettling, [&](const Settling& s) { return bandwidth >= s.bandwidth; });
  return {std::max<std::uint64_t>(1, divide_up(step_hz, bandwidth / 2)),
          row == std::end(kSmallerSettling) ? kSmallerNarrowestSettling : row->micros};
}

// The larger model: the narrowest filter at least as wide as it wishes, twice the step in whole
// 100 Hz (100 Hz at least); a wider wish takes the widest filter in as many sub-steps as needed.
constexpr std::uint64_t kLargerWishUnit = 100;
constexpr Settling kLargerFilters[] = {
    {200, 18'700},  {1'000, 4'000}, {3'000, 1'600}, {10'000, 900},  {30'000, 400},
    {100'000, 300}, {300'000, 150}, {600'000, 150}, {850'000, 150},
};

Resolution larger_resolution(std::uint64_t step_hz) noexcept {
  const std::uint64_t wish =
      std::max(kLargerWishUnit, saturating_mul(step_hz / kLargerWishUnit * kLargerWishUnit, 2));
  const Settling& widest = std::end(kLargerFilters)[-1];
  const auto row =
      std::ranges::find_if(kLargerFilters, [&](const Settling& f) { return f.bandwidth >= wish; });
  if (row != std::end(kLargerFilters)) return {1, row->micros};
  return {divide_up(wish, widest.bandwidth), widest.micros};
}

Resolution resolution(Model model, std::uint64_t step_hz) noexcept {
  return model == Model::Larger ? larger_resolution(step_hz) : smaller_resolution(step_hz);
}

Micros micros(std::uint64_t count) noexcept {
  return Micros(static_cast<Micros::rep>(std::min(count, kMaxMicros)));
}

std::uint64_t count_of(Micros time) noexcept {
  return time.count() <= 0 ? 0 : static_cast<std::uint64_t>(time.count());
}

std::uint64_t span_of(const MeasureRequest& request) noexcept {
  return request.stop > request.start ? request.stop - request.start : 0;
}

}  // namespace

Micros point_time(const Pace& pace, std::uint64_t step_hz, std::uint64_t repeat) noexcept {
  const auto [sub_steps, settling] = resolution(pace.model, step_hz);
  const std::uint64_t first = saturating_add(saturating_mul(pace.settles, settling), pace.fixed);
  const std::uint64_t extra =
      saturating_add(saturating_mul(pace.repeat_settles, settling), pace.per_repeat);
  // A point is read at least once.
  const std::uint64_t readings_after_first = repeat > 0 ? repeat - 1 : 0;
  const std::uint64_t sub_step = saturating_add(first, saturating_mul(readings_after_first, extra));
  return micros(saturating_mul(sub_steps, sub_step));
}

Micros scanraw_point_time(const Pace& pace, const MeasureRequest& request) noexcept {
  const std::uint64_t step = request.points > 0 ? span_of(request) / request.points : 0;
  return point_time(pace, step, request.repeat);
}

Micros scanraw_block_time(const Pace& pace, const MeasureRequest& request) noexcept {
  const std::uint64_t records = std::min(request.points, kRecordsPerBlock);
  return micros(saturating_mul(records, count_of(scanraw_point_time(pace, request))));
}

Micros scanraw_time(const Pace& pace, const MeasureRequest& request) noexcept {
  return micros(saturating_mul(request.points, count_of(scanraw_point_time(pace, request))));
}

Micros scan_point_time(const Pace& pace, const MeasureRequest& request) noexcept {
  const std::uint64_t step = request.points > 1 ? span_of(request) / (request.points - 1) : 0;
  return point_time(pace, step, request.repeat);
}

Micros scan_time(const Pace& pace, const MeasureRequest& request) noexcept {
  return micros(saturating_mul(request.points, count_of(scan_point_time(pace, request))));
}

Micros slowest(MeasureTime time, const MeasureRequest& request) noexcept {
  return std::max(time(kSmallerModel, request), time(kLargerModelBound, request));
}

std::chrono::milliseconds measurement_allowance(Micros still_to_come) noexcept {
  // Rounded up to whole milliseconds, so the allowance is never below twice the time.
  const std::uint64_t twice = saturating_mul(count_of(still_to_come), 2);
  const std::uint64_t ms = divide_up(twice, 1000);
  using Ms = std::chrono::milliseconds;
  constexpr auto kMaxMs = static_cast<std::uint64_t>(Ms::max().count());
  const auto base = static_cast<std::uint64_t>(kReadTimeout.count());
  return Ms(static_cast<Ms::rep>(std::min(saturating_add(ms, base), kMaxMs)));
}

}  // namespace sparvik::scan
