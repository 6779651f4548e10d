// The rule against its integer-only derivation on every single-precision
// quantity, in every area.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "float_bits.hpp"
#include "pricing.hpp"
#include "reference_rule.hpp"
#include "reply.hpp"

namespace price {
namespace {

constexpr int kAreas = 5;

using testing::float_bits;
using testing::float_from_bits;

struct Tally {
  std::uint64_t priced = 0;
  std::uint64_t refused = 0;
  std::uint64_t mismatches = 0;
  std::vector<std::uint32_t> first_mismatches;  // quantity bits
};

void check_range(std::uint64_t begin, std::uint64_t end, Tally& tally) {
  // Neighbouring quantities mostly share their units: their prices are derived once.
  std::optional<std::int64_t> priced_units;
  std::uint32_t price_bits[kAreas] = {};
  std::uint64_t priced = 0;
  std::uint64_t refused = 0;
  for (std::uint64_t pattern = begin; pattern < end; ++pattern) {
    const auto bits = static_cast<std::uint32_t>(pattern);
    const float quantity = float_from_bits(bits);
    const std::optional<std::int64_t> units = testing::reference_units(bits);
    if (units && units != priced_units) {
      for (int area = 0; area < kAreas; ++area) {
        price_bits[area] = testing::reference_tariff_bits(area, *units);
      }
      priced_units = units;
    }
    bool same = true;
    for (int area = 0; area < kAreas; ++area) {
      const Reply reply = price_request(area, quantity);
      same = same &&
             (units ? reply.kind == ReplyKind::price && float_bits(reply.price) == price_bits[area]
                    : reply.kind == ReplyKind::quantity_error);
    }
    (units ? priced : refused) += kAreas;
    if (!same) {
      ++tally.mismatches;
      if (tally.first_mismatches.size() < 10) {
        tally.first_mismatches.push_back(bits);
      }
    }
  }
  tally.priced += priced;
  tally.refused += refused;
}

TEST(ExhaustiveTest, EveryQuantityInEveryAreaMatchesTheIntegerDerivation) {
  constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
  std::atomic<std::uint64_t> next_chunk{0};
  Tally total;
  std::mutex total_mutex;

  const unsigned workers = std::max(1U, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      Tally tally;
      for (std::uint64_t chunk; (chunk = next_chunk.fetch_add(1)) * kChunk < kPatterns;) {
        check_range(chunk * kChunk, (chunk + 1) * kChunk, tally);
      }
      const std::lock_guard<std::mutex> lock(total_mutex);
      total.priced += tally.priced;
      total.refused += tally.refused;
      total.mismatches += tally.mismatches;
      total.first_mismatches.insert(total.first_mismatches.end(), tally.first_mismatches.begin(),
                                    tally.first_mismatches.end());
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }

  std::printf(
      "%u threads: %llu (quantity, area) pairs priced, %llu refused, %llu quantities differ\n",
      workers, static_cast<unsigned long long>(total.priced),
      static_cast<unsigned long long>(total.refused),
      static_cast<unsigned long long>(total.mismatches));
  EXPECT_EQ(total.priced + total.refused, kPatterns * kAreas);
  EXPECT_EQ(total.mismatches, 0U);
  for (const std::uint32_t bits : total.first_mismatches) {
    const float quantity = float_from_bits(bits);
    for (int area = 0; area < kAreas; ++area) {
      const Reply reply = price_request(area, quantity);
      const std::optional<std::uint32_t> expected = testing::reference_price_bits(area, bits);
      ADD_FAILURE() << "quantity " << quantity << " (bits 0x" << std::hex << bits << "), area "
                    << area << ": kind " << static_cast<int>(reply.kind) << ", price bits 0x"
                    << float_bits(reply.price) << "; expected "
                    << (expected ? "price bits 0x" : "quantity error") << expected.value_or(0);
    }
  }
}

}  // namespace
}  // namespace price
