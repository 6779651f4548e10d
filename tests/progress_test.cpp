// The progress line of price-batch --progress: each row is a run's state and
// the line that shows it.
#include "progress.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace price::batch {
namespace {

struct ProgressCase {
  ProgressState state;
  std::string line;
};

class ProgressLineTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLineTest, ShowsTheState) {
  char line[kProgressLineRoom];
  const std::size_t length = format_progress(GetParam().state, line);
  EXPECT_EQ(std::string(line, length), GetParam().line);
}

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

ProgressState state(std::uint64_t bytes, std::optional<std::uint64_t> total, std::uint64_t lines,
                    double seconds, bool final = false) {
  ProgressState s;
  s.input_bytes = bytes;
  s.total_bytes = total;
  s.lines = lines;
  s.seconds = seconds;
  s.final = final;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressLineTest,
    ::testing::Values(
        // Before the first second: no rate yet, nothing left to guess.
        ProgressCase{state(0, 71 * kMiB, 0, 0), "0 B of 71.0 MiB  0%  0 lines"},
        // A quarter: the percent rounded down, the time left rounded up.
        ProgressCase{state(18 * kMiB, 72 * kMiB, 2500000, 1.5),
                     "18.0 MiB of 72.0 MiB  25%  2500000 lines  12.0 MiB/s  0:00:05 left"},
        // 100% only once every byte is done.
        ProgressCase{state(72 * kMiB - 1, 72 * kMiB, 9999999, 2),
                     "72.0 MiB of 72.0 MiB  99%  9999999 lines  36.0 MiB/s  0:00:01 left"},
        // Hours, and the units up from bytes.
        ProgressCase{state(kMiB, std::uint64_t{100} << 30, 1, 10),
                     "1.00 MiB of 100 GiB  0%  1 lines  102 KiB/s  284:26:30 left"},
        // No total (a pipe): bytes, lines, rate.
        ProgressCase{state(512, std::nullopt, 40, 0.5), "512 B  40 lines  1.00 KiB/s"},
        // The final state: the time taken.
        ProgressCase{state(72 * kMiB, 72 * kMiB, 10000000, 0.25, true),
                     "72.0 MiB of 72.0 MiB  100%  10000000 lines  288 MiB/s  in 0.25 s"},
        ProgressCase{state(0, 0, 0, 0.001, true), "0 B of 0 B  100%  0 lines  0 B/s  in 0.00 s"}));

}  // namespace
}  // namespace price::batch
