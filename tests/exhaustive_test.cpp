// The rule against its integer-only derivation on every single-precision
// quantity, in every area, and each price's reply line against the C library's
// "%.2f". A plain program, so that every toolchain builds it, the ones without a
// C++ runtime library included: it prints its counts and exits 1 on a mismatch.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "every_core.hpp"
#include "float_bits.hpp"
#include "pricing.hpp"
#include "reference_rule.hpp"
#include "reply.hpp"
#include "target_system.hpp"

namespace price {
namespace {

constexpr int kAreas = 5;
constexpr std::size_t kMismatchesShown = 10;

using testing::float_bits;
using testing::float_from_bits;

struct Tally {
  std::uint64_t priced = 0;
  std::uint64_t refused = 0;
  std::uint64_t lines_checked = 0;
  std::uint64_t mismatches = 0;
  std::array<std::uint32_t, kMismatchesShown> first_mismatches{};  // quantity bits
  std::uint64_t line_mismatches = 0;
  std::array<float, kMismatchesShown> first_line_mismatches{};  // prices
};

// The first mismatches in the order found, of every thread.
template <typename T>
void keep_first(std::uint64_t& count, std::array<T, kMismatchesShown>& first, T value) {
  if (count < kMismatchesShown) {
    first[count] = value;
  }
  ++count;
}

// Adds one thread's mismatches to the total, keeping the first ones found.
template <typename T>
void merge(std::uint64_t& total_count, std::array<T, kMismatchesShown>& total_first,
           std::uint64_t count, const std::array<T, kMismatchesShown>& first) {
  for (std::uint64_t i = 0; i < count && i < kMismatchesShown; ++i) {
    if (total_count + i < kMismatchesShown) {
      total_first[total_count + i] = first[i];
    }
  }
  total_count += count;
}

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
          ++tally.lines_checked;
          if (!line_is_printfs(price)) {
            keep_first(tally.line_mismatches, tally.first_line_mismatches, price);
          }
        }
      }
      priced_units = units;
    }
    bool same = true;
    for (int area = 0; area < kAreas; ++area) {
      // The rule for one request and the rule for a loop over many (the
      // library's price_of_each).
      for (const Reply reply :
           {price_request(area, quantity), price_request_in_lanes(area, quantity)}) {
        same = same && (units ? reply.kind == ReplyKind::price &&
                                    float_bits(reply.price) == price_bits[area]
                              : reply.kind == ReplyKind::quantity_error);
      }
    }
    (units ? tally.priced : tally.refused) += kAreas;
    if (!same) {
      keep_first(tally.mismatches, tally.first_mismatches, bits);
    }
  }
}

void report_mismatch(std::uint32_t bits) {
  const float quantity = float_from_bits(bits);
  for (int area = 0; area < kAreas; ++area) {
    const Reply reply = price_request(area, quantity);
    const std::optional<std::uint32_t> expected = testing::reference_price_bits(area, bits);
    std::printf(
        "quantity %.9g (bits 0x%08x), area %d: kind %d, price bits 0x%08x; expected %s%08x\n",
        static_cast<double>(quantity), bits, area, static_cast<int>(reply.kind),
        float_bits(reply.price), expected ? "price bits 0x" : "quantity error ",
        expected.value_or(0));
  }
}

int run() {
  constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
  std::atomic<std::uint64_t> next_chunk{0};
  const unsigned threads = testing::thread_count();
  std::array<Tally, testing::kMaxThreads> tallies{};
  auto work = [&](unsigned thread) {
    for (std::uint64_t chunk; (chunk = next_chunk.fetch_add(1)) * kChunk < kPatterns;) {
      check_range(chunk * kChunk, (chunk + 1) * kChunk, tallies[thread]);
    }
  };
  testing::run_on_threads(threads, work);

  Tally total;
  for (unsigned thread = 0; thread < threads; ++thread) {
    const Tally& tally = tallies[thread];
    total.priced += tally.priced;
    total.refused += tally.refused;
    total.lines_checked += tally.lines_checked;
    merge(total.mismatches, total.first_mismatches, tally.mismatches, tally.first_mismatches);
    merge(total.line_mismatches, total.first_line_mismatches, tally.line_mismatches,
          tally.first_line_mismatches);
  }
  std::printf(
      "%u threads: %llu (quantity, area) pairs priced, %llu refused, %llu quantities differ; "
      "%llu reply lines checked, %llu differ\n",
      threads, static_cast<unsigned long long>(total.priced),
      static_cast<unsigned long long>(total.refused),
      static_cast<unsigned long long>(total.mismatches),
      static_cast<unsigned long long>(total.lines_checked),
      static_cast<unsigned long long>(total.line_mismatches));
  for (std::uint64_t i = 0; i < total.mismatches && i < kMismatchesShown; ++i) {
    report_mismatch(total.first_mismatches[i]);
  }
  for (std::uint64_t i = 0; i < total.line_mismatches && i < kMismatchesShown; ++i) {
    const float price = total.first_line_mismatches[i];
    char buffer[kReplyBufferSize];
    const std::string_view line = format_reply({ReplyKind::price, price}, buffer);
    std::printf("price %.2f written as \"%.*s\"\n", static_cast<double>(price),
                static_cast<int>(line.size()), line.data());
  }
  const bool all_counted = total.priced + total.refused == kPatterns * kAreas;
  return all_counted && total.mismatches == 0 && total.line_mismatches == 0 ? 0 : 1;
}

}  // namespace
}  // namespace price

int main() { return price::run(); }
