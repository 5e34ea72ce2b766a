// The analyser's measuring time against the figures the device's own timing gives, for both
// models, and the allowance a read waits while it measures.
#include "scan/measurement_time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "scan/sweep_request.hpp"

namespace sparvik::scan {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
constexpr std::uint64_t MHz = 1'000'000;

TEST(MeasurementTime, MatchesTheDevicesWorkedFigures) {
  enum class Figure { Point, Block, Whole };
  const struct {
    const char* name;
    bool scanraw;
    MeasureRequest request;
    Figure figure;
    double seconds;  // as the device's figures state it
    double within;   // half a unit of the figure's last digit
  } cases[] = {
      {"10001 points, repeat 1",
       true,
       {240 * MHz, 960 * MHz, 10001, 1},
       Figure::Point,
       0.48e-3,
       0.005e-3},
      {"10001 points, repeat 1",
       true,
       {240 * MHz, 960 * MHz, 10001, 1},
       Figure::Block,
       9.5e-3,
       0.05e-3},
      {"10001 points, repeat 1", true, {240 * MHz, 960 * MHz, 10001, 1}, Figure::Whole, 4.8, 0.05},
      {"10001 points, repeat 1000",
       true,
       {240 * MHz, 960 * MHz, 10001, 1000},
       Figure::Point,
       111e-3,
       0.5e-3},
      {"10001 points, repeat 1000",
       true,
       {240 * MHz, 960 * MHz, 10001, 1000},
       Figure::Block,
       2.2,
       0.05},
      {"10001 points, repeat 1000",
       true,
       {240 * MHz, 960 * MHz, 10001, 1000},
       Figure::Whole,
       18.6 * 60,
       0.05 * 60},
      {"101 points, repeat 100",
       true,
       {240 * MHz, 960 * MHz, 101, 100},
       Figure::Point,
       263e-3,
       0.5e-3},
      {"101 points, repeat 100", true, {240 * MHz, 960 * MHz, 101, 100}, Figure::Block, 5.3, 0.05},
      {"101 points, repeat 100", true, {240 * MHz, 960 * MHz, 101, 100}, Figure::Whole, 26.5, 0.05},
      {"low input, repeat 200", true, {0, 340 * MHz, 101, 200}, Figure::Point, 248e-3, 0.5e-3},
      {"low input, repeat 200", true, {0, 340 * MHz, 101, 200}, Figure::Block, 5.0, 0.05},
      {"low input, repeat 200", true, {0, 340 * MHz, 101, 200}, Figure::Whole, 25, 0.5},
      {"scan, repeat 1", false, {240 * MHz, 960 * MHz, 290, 1}, Figure::Whole, 1.1, 0.05},
      {"scan, repeat 10", false, {240 * MHz, 960 * MHz, 290, 10}, Figure::Whole, 3.7, 0.05},
      {"scan, repeat 100", false, {240 * MHz, 960 * MHz, 290, 100}, Figure::Whole, 29.8, 0.05},
      {"scan, repeat 1000", false, {240 * MHz, 960 * MHz, 290, 1000}, Figure::Whole, 290, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Micros time{};
    switch (c.figure) {
      case Figure::Point:
        time = c.scanraw ? scanraw_point_time(kSmallerModel, c.request)
                         : scan_point_time(kSmallerModel, c.request);
        break;
      case Figure::Block:
        time = scanraw_block_time(kSmallerModel, c.request);
        break;
      case Figure::Whole:
        time = c.scanraw ? scanraw_time(kSmallerModel, c.request)
                         : scan_time(kSmallerModel, c.request);
        break;
    }
    EXPECT_NEAR(std::chrono::duration<double>(time).count(), c.seconds, c.within)
        << static_cast<int>(c.figure);
  }
}

TEST(MeasurementTime, FollowsTheBandwidthSteps) {
  const struct {
    std::uint64_t step_hz, repeat;
    long long micros;
  } cases[] = {
      {0, 1, 6400 + 127},      // no step: the narrowest bandwidth, one sub-step
      {1'300, 1, 6400 + 127},  // 2.6 kHz
      {2'500, 1, 3300 + 127},  // 5 kHz
      {70'999, 1, 450 + 127},  // just below 142 kHz
      {71'000, 1, 350 + 127},
      {71'992, 1, 350 + 127},   // 10001 points over 240-960 MHz
      {310'350, 1, 300 + 127},  // the widest bandwidth, still one sub-step
      {310'351, 1, 2 * (300 + 127)},
      {7'128'712, 100, 23 * (300 + 127 + 99 * 111)},  // 101 points over 240-960 MHz
  };
  for (const auto& c : cases) {
    EXPECT_EQ(point_time(kSmallerModel, c.step_hz, c.repeat).count(), c.micros) << c.step_hz;
  }
  // Fewer points than a block: the block is all of them.
  const MeasureRequest three{100 * MHz, 200 * MHz, 3, 1};
  EXPECT_EQ(scanraw_block_time(kSmallerModel, three), 3 * scanraw_point_time(kSmallerModel, three));
}

// The larger model under its automatic settings: the narrowest filter of at least twice the step
// in whole 100 Hz, sub-steps of 850 kHz beyond that; k settling delays after each retune.
TEST(MeasurementTime, LargerModelFollowsItsFilters) {
  const Pace typical = larger_model();
  const struct {
    Pace pace;
    std::uint64_t step_hz, repeat;
    long long micros;
  } cases[] = {
      {typical, 0, 1, 2 * 18'700 + 250},  // no step: 100 Hz wished, the 0.2 kHz filter
      {typical, 99, 1, 2 * 18'700 + 250},
      {typical, 100, 1, 2 * 18'700 + 250},  // 200 Hz wished
      {typical, 199, 1, 2 * 18'700 + 250},
      {typical, 200, 1, 2 * 4'000 + 250},  // 400 Hz: the 1 kHz filter
      {typical, 599, 1, 2 * 4'000 + 250},  // 1000 Hz
      {typical, 600, 1, 2 * 1'600 + 250},  // 1200 Hz: the 3 kHz filter
      {typical, 1'599, 1, 2 * 1'600 + 250},
      {typical, 1'600, 1, 2 * 900 + 250},
      {typical, 5'099, 1, 2 * 900 + 250},
      {typical, 5'100, 1, 2 * 400 + 250},
      {typical, 15'100, 1, 2 * 300 + 250},
      {typical, 50'100, 1, 2 * 150 + 250},
      {typical, 425'099, 1, 2 * 150 + 250},  // 850 kHz wished: the widest filter, once
      {typical, 425'100, 1, 2 * (2 * 150 + 250)},
      {typical, 34'602, 100, 2 * 300 + 250 + 99 * (300 + 20)},  // 290 points over 10 MHz
      {typical, 2'491'349, 100, 6 * (2 * 150 + 250 + 99 * (150 + 20))},
      {kLargerModelBound, 34'602, 100, 6 * 300 + 330 + 99 * (300 + 50)},
      {kLargerModelBound, 99, 1, 6 * 18'700 + 330},
      // k as the unit and the frequency make it.
      {larger_model(1), 34'602, 1, 300 + 250},
      {larger_model(3), 34'602, 2, 3 * 300 + 250 + 300 + 20},
      {larger_model(0), 99, 3, 250 + 2 * (18'700 + 20)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(point_time(c.pace, c.step_hz, c.repeat).count(), c.micros)
        << c.step_hz << " Hz, repeat " << c.repeat << ", k " << c.pace.settles;
  }
}

enum class Measured { Scan, ScanrawBlock };

// A worked figure of both models and the allowance a read of it gets.
struct WorkedFigure {
  const char* name;
  Measured measured;
  MeasureRequest request;
  struct {
    double smaller, typical, bound;  // seconds, as the figures state them
    double within;                   // half a unit of their last digit
  } seconds;
  std::int64_t allowance_ms;
};

// The time the program gives the analyser to measure: "scan" has its fixed 2 s wait before the
// read, and a block of "scanraw" the allowance alone.
milliseconds waited(const WorkedFigure& figure) {
  const milliseconds allowance(figure.allowance_ms);
  return figure.measured == Measured::Scan ? 2s + allowance : allowance;
}

MeasureTime time_of(Measured measured) {
  return measured == Measured::Scan ? scan_time : scanraw_block_time;
}

milliseconds allowance_of(Measured measured, const MeasureRequest& request) {
  Micros to_come = slowest(time_of(measured), request);
  if (measured == Measured::Scan) to_come = std::max(to_come - 2s, Micros::zero());
  return measurement_allowance(to_come);
}

double seconds_of(Micros time) {
  return std::chrono::duration<double>(time).count();
}

TEST(MeasurementAllowance, CoversTheWorkedFiguresOfBothModels) {
  constexpr auto kScan = Measured::Scan;
  constexpr auto kBlock = Measured::ScanrawBlock;
  const WorkedFigure figures[] = {
      {"scan, 10 MHz, repeat 100",
       kScan,
       {430 * MHz, 440 * MHz, 290, 100},
       {3.4, 9.4, 10.7, 0.05},
       20'333},
      {"scan, 10 MHz, repeat 200",
       kScan,
       {430 * MHz, 440 * MHz, 290, 200},
       {6.6, 18.7, 20.8, 0.05},
       40'633},
      {"scan, 10 MHz, repeat 1000",
       kScan,
       {430 * MHz, 440 * MHz, 290, 1000},
       {32, 93, 102, 0.5},
       203'033},
      {"scan, 720 MHz, repeat 100",
       kScan,
       {240 * MHz, 960 * MHz, 290, 100},
       {29.8, 30.2, 36.6, 0.05},
       72'185},
      {"scanraw, 10 MHz, 1001 points, repeat 1000",
       kBlock,
       {0, 10 * MHz, 1001, 1000},
       {2.2, 8.4, 9.0, 0.05},
       21'092},
      {"scanraw, 10 MHz, 100001 points, repeat 100",
       kBlock,
       {430 * MHz, 440 * MHz, 100'001, 100},
       {0.35, 37.8, 39.4, 0.05},
       81'752},
      {"scanraw, 720 MHz, 101 points, repeat 100",
       kBlock,
       {240 * MHz, 960 * MHz, 101, 100},
       {5.25, 5.9, 7.2, 0.05},
       17'301},
  };
  for (const auto& f : figures) {
    SCOPED_TRACE(f.name);
    const MeasureTime time = time_of(f.measured);
    const Micros smaller = time(kSmallerModel, f.request);
    const Micros typical = time(larger_model(), f.request);
    const Micros bound = time(kLargerModelBound, f.request);
    const auto& figure = f.seconds;
    EXPECT_NEAR(seconds_of(smaller), figure.smaller, figure.smaller < 1 ? 0.005 : figure.within);
    EXPECT_NEAR(seconds_of(typical), figure.typical, figure.within);
    EXPECT_NEAR(seconds_of(bound), figure.bound, figure.within);
    EXPECT_LE(typical, bound);
    EXPECT_EQ(slowest(time, f.request), std::max(smaller, bound));
    EXPECT_EQ(allowance_of(f.measured, f.request), milliseconds(f.allowance_ms));
    EXPECT_GE(waited(f), 2 * std::max(smaller, bound));
  }
}

TEST(MeasurementTime, SaturatesForAnyRequestASettingsFileCanHold) {
  constexpr auto kMaxRepeat = std::numeric_limits<std::uint64_t>::max();
  const MeasureRequest huge[] = {
      {0, 960 * MHz, kMaxPoints, kMaxRepeat},
      {0, std::numeric_limits<std::uint64_t>::max(), 2, kMaxRepeat},
      {0, std::numeric_limits<std::uint64_t>::max(), kMaxPoints, 1},
      {0, std::numeric_limits<std::uint64_t>::max(), 2, 1},
  };
  for (const Pace& pace :
       {kSmallerModel, larger_model(), kLargerModelBound, larger_model(kMaxRepeat)}) {
    for (const auto& request : huge) {
      SCOPED_TRACE(request.points);
      EXPECT_GT(scan_time(pace, request), Micros::zero());
      EXPECT_GT(scanraw_block_time(pace, request), Micros::zero());
      EXPECT_GE(scanraw_time(pace, request), scanraw_block_time(pace, request));
      EXPECT_GE(measurement_allowance(scanraw_time(pace, request)),
                std::chrono::floor<milliseconds>(scanraw_time(pace, request)));
    }
    EXPECT_EQ(scan_time(pace, huge[0]), Micros::max());
  }
  for (const auto& request : huge) {
    EXPECT_EQ(slowest(scan_time, request), request.points == 2 && request.repeat == 1
                                               ? scan_time(kLargerModelBound, request)
                                               : Micros::max());
    EXPECT_GE(measurement_allowance(slowest(scanraw_block_time, request)), milliseconds(3000));
  }
  // A reversed or empty request still measures each point once.
  EXPECT_EQ(scanraw_point_time(kSmallerModel, {200 * MHz, 100 * MHz, 0, 0}).count(), 6400 + 127);
  EXPECT_EQ(scanraw_point_time(larger_model(), {200 * MHz, 100 * MHz, 0, 0}).count(),
            2 * 18'700 + 250);
}

TEST(MeasurementAllowance, IsTheReadTimeOutAndTwiceTheTimeToCome) {
  const struct {
    Micros to_come;
    milliseconds allowance;
  } cases[] = {
      {Micros::zero(), milliseconds(3000)},
      {Micros(1), milliseconds(3001)},  // never below twice the time
      {Micros(9540), milliseconds(3020)},
      {Micros(5'251'360), milliseconds(13'503)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(measurement_allowance(c.to_come), c.allowance) << c.to_come.count();
  }
  EXPECT_GT(measurement_allowance(Micros::max()),
            2 * std::chrono::floor<milliseconds>(Micros::max()));
}

// At repeat 1 the larger model's bound lengthens the reads of the usual sweeps, on either input
// and over a narrow span, by less than a second, and each block still by a fraction of one.
TEST(MeasurementAllowance, GrowsByLessThanASecondForTheUsualSweepsAtRepeatOne) {
  const struct {
    std::uint64_t start, stop;
    std::vector<std::uint64_t> points;
  } sweeps[] = {
      {240 * MHz, 960 * MHz, {101, 1001, 10'001, 100'001, 1'000'001}},
      {0, 340 * MHz, {101, 1001, 10'001, 100'001, 1'000'001}},
      {430 * MHz, 440 * MHz, {101, 1001, 10'001}},
      {0, 10 * MHz, {101, 1001, 10'001}},
  };
  for (const auto& sweep : sweeps) {
    for (const std::uint64_t points : sweep.points) {
      SCOPED_TRACE(::testing::Message() << points << " points from " << sweep.start);
      for (const Measured measured : {Measured::Scan, Measured::ScanrawBlock}) {
        const MeasureRequest request{sweep.start, sweep.stop,
                                     measured == Measured::Scan ? 290 : points, 1};
        // What the smaller model's time alone gave.
        Micros smaller = time_of(measured)(kSmallerModel, request);
        if (measured == Measured::Scan) smaller = std::max(smaller - 2s, Micros::zero());
        const milliseconds before = measurement_allowance(smaller);
        const milliseconds now = allowance_of(measured, request);
        EXPECT_GE(now, before);
        EXPECT_LT(now - before, 1s);
        if (measured == Measured::ScanrawBlock) {
          EXPECT_LT(now, 4s);
        }
      }
    }
  }
}

}  // namespace
}  // namespace sparvik::scan
