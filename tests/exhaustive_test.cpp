// The rule against its integer-only derivation on every single-precision
// quantity, in every area, and each price's reply line against the C library's
// "%.2f". A plain program, so that every toolchain builds it, the ones without a
// C++ runtime library included: it prints its counts and exits 1 on a mismatch.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "exhaustive_proof.hpp"
#include "float_bits.hpp"
#include "pricing.hpp"
#include "reference_rule.hpp"
#include "reply.hpp"
#include "target_system.hpp"

namespace price {
namespace {

constexpr int kAreas = 5;

using testing::float_bits;
using testing::float_from_bits;

// What the proof counts.
enum Count : std::size_t {
  kPriced,            // (quantity, area) pairs priced
  kRefused,           // (quantity, area) pairs refused
  kLinesChecked,      // reply lines compared with printf's
  kQuantitiesDiffer,  // quantities with an area whose reply differs
  kLinesDiffer,       // reply lines that differ from printf's
  kCounts
};

// A quantity whose replies differ (its bits), or a price whose reply line does
// (the price's bits).
struct Mismatch {
  bool line = false;
  std::uint32_t bits = 0;
};

using Tally = testing::Tally<Mismatch, kCounts>;

// The reply line of a price as the C library's printf writes it.
bool line_is_printfs(float price) {
  char expected[kReplyBufferSize];
  const int length =
      std::snprintf(expected, sizeof expected, "Price: %.2f\n", static_cast<double>(price));
  char buffer[kReplyBufferSize];
  return format_reply({ReplyKind::price, price}, buffer) ==
         std::string_view(expected, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The reply line is written by integer arithmetic alone, the same on every
// system; Windows' C runtime (under Wine) prints so slowly that comparing every
// price there would take hours, so the lines are checked by the other builds.
bool checks_lines() { return testing::target_system() != testing::System::windows; }

void check_range(std::uint64_t begin, std::uint64_t end, Tally& tally) {
  const bool check_lines = checks_lines();
  // Neighbouring quantities mostly share their units: their prices are derived
  // (and their reply lines checked) once.
  std::optional<std::int64_t> priced_units;
  std::uint32_t price_bits[kAreas] = {};
  for (std::uint64_t pattern = begin; pattern < end; ++pattern) {
    const auto bits = static_cast<std::uint32_t>(pattern);
    const float quantity = float_from_bits(bits);
    const std::optional<std::int64_t> units = testing::reference_units(bits);
    if (units && units != priced_units) {
      for (int area = 0; area < kAreas; ++area) {
        price_bits[area] = testing::reference_tariff_bits(area, *units);
        const float price = float_from_bits(price_bits[area]);
        if (check_lines) {
          tally.count(kLinesChecked);
          if (!line_is_printfs(price)) {
            tally.count(kLinesDiffer);
            tally.differ({true, price_bits[area]});
          }
        }
      }
      priced_units = units;
    }
    bool same = true;
    for (int area = 0; area < kAreas; ++area) {
      // The rule for one request and the rule for a loop over many (the
      // library's price_of_each).
      for (const PriceResult result :
           {price_request(area, quantity), price_request_in_lanes(area, quantity)}) {
        same = same && (units ? result.status == PriceStatus::priced &&
                                    float_bits(result.price) == price_bits[area]
                              : result.status == PriceStatus::quantity_error);
      }
    }
    tally.count(units ? kPriced : kRefused, kAreas);
    if (!same) {
      tally.count(kQuantitiesDiffer);
      tally.differ({false, bits});
    }
  }
}

void report_mismatch(const Mismatch& mismatch) {
  if (mismatch.line) {
    const float price = float_from_bits(mismatch.bits);
    char buffer[kReplyBufferSize];
    const std::string_view line = format_reply({ReplyKind::price, price}, buffer);
    std::printf("price %.2f written as \"%.*s\"\n", static_cast<double>(price),
                static_cast<int>(line.size()), line.data());
    return;
  }
  const float quantity = float_from_bits(mismatch.bits);
  for (int area = 0; area < kAreas; ++area) {
    const PriceResult result = price_request(area, quantity);
    const std::optional<std::uint32_t> expected =
        testing::reference_price_bits(area, mismatch.bits);
    std::printf(
        "quantity %.9g (bits 0x%08x), area %d: status %d, price bits 0x%08x; expected %s%08x\n",
        static_cast<double>(quantity), mismatch.bits, area, static_cast<int>(result.status),
        float_bits(result.price), expected ? "price bits 0x" : "quantity error ",
        expected.value_or(0));
  }
}

int run() {
  constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
  const auto proof = testing::run_proof<Tally>(kPatterns, kChunk, check_range);
  const Tally& total = proof.tally;
  const auto print_counts = [](const Tally& tally) {
    const auto count = [&tally](Count kind) {
      return static_cast<unsigned long long>(tally.counts[kind]);
    };
    std::printf(
        ": %llu (quantity, area) pairs priced, %llu refused, %llu quantities differ; "
        "%llu reply lines checked, %llu differ\n",
        count(kPriced), count(kRefused), count(kQuantitiesDiffer), count(kLinesChecked),
        count(kLinesDiffer));
  };
  testing::print_summary(proof, print_counts, report_mismatch);
  const bool all_counted = total.counts[kPriced] + total.counts[kRefused] == kPatterns * kAreas;
  return all_counted && total.differences == 0 ? 0 : 1;
}

}  // namespace
}  // namespace price

int main() { return price::run(); }
