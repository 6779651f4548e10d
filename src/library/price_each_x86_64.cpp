// price_of_each's loop on x86-64, built twice: for SSE2, which every such
// processor has, and for AVX2, taken where the processor has it. AVX2
// multiplies 32-bit lanes in one step, where SSE2 takes five, and has twice
// the lanes: on 10^7 elements it runs in two fifths of the time, at the speed
// of the loads and stores alone.
#include "price_each.hpp"

namespace price {
namespace {

// price_each compiled for AVX2, with every call in it inlined.
template <bool keep_statuses>
[[gnu::target("avx2"), gnu::flatten]] std::size_t price_each_avx2(const std::int32_t* areas,
                                                                  const float* quantities,
                                                                  std::size_t count, float* prices,
                                                                  std::uint8_t* statuses) {
  return price_each<keep_statuses>(areas, quantities, count, prices, statuses);
}

}  // namespace

std::size_t price_each_on_this_processor(const std::int32_t* areas, const float* quantities,
                                         std::size_t count, float* prices, std::uint8_t* statuses) {
  // The compiler's run-time library reads the processor's features once, as
  // the program or library that it is linked into starts; before that none is
  // seen, and the SSE2 loop is taken, right on any processor.
  if (__builtin_cpu_supports("avx2")) {
    return statuses == nullptr ? price_each_avx2<false>(areas, quantities, count, prices, statuses)
                               : price_each_avx2<true>(areas, quantities, count, prices, statuses);
  }
  return price_each_baseline(areas, quantities, count, prices, statuses);
}

std::size_t price_each_baseline(const std::int32_t* areas, const float* quantities,
                                std::size_t count, float* prices, std::uint8_t* statuses) {
  return statuses == nullptr ? price_each<false>(areas, quantities, count, prices, statuses)
                             : price_each<true>(areas, quantities, count, prices, statuses);
}

}  // namespace price
