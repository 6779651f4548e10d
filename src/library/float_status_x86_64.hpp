// The caller's floating-point status kept across a call, on x86-64: the SSE
// control and status register (MXCSR), which holds the flags that the call's
// arithmetic raises, the rounding it takes and the traps it may meet. (The
// x87 unit's, the other half of what fetestexcept reads, is never touched.)
//
// It is loaded at the start only for a caller whose rounding, traps or
// flushing to zero are not the defaults, and at the end always, with the
// caller's own: a read at the end, to load it only where a flag was raised
// that the caller had clear, waits for the call's arithmetic to finish, and
// costs more than the load (2 ns a call of price_reply against 0.4 on the
// AMD EPYC of the benchmarks).
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace price {
namespace detail {

// All six exceptions masked, rounding to nearest, no flushing to zero, no
// flags: the arithmetic that the rule is written for.
inline constexpr std::uint32_t kOwnFloatStatus = 0x1F80;
inline constexpr std::uint32_t kFloatFlags = 0x3F;

// The register's reads and loads, ordered with every memory access around
// them (the memory clobber): the compiler moves arithmetic freely across
// intrinsics that touch the register, as it knows nothing of the flags.
inline void store_float_status(volatile std::uint32_t& status) {
  asm volatile("stmxcsr %0" : "=m"(status) : : "memory");
}

inline void load_float_status(const volatile std::uint32_t& status) {
  asm volatile("ldmxcsr %0" : : "m"(status) : "memory");
}

// A value that the compiler must take as made here, or used here: no
// arithmetic on it moves above the status's save, nor any that makes it below
// the restore.
inline void hold(float& value) { asm volatile("" : "+x"(value)); }
template <typename Value>
void hold(Value& value) {
  static_assert(std::is_scalar_v<Value>, "a value that fits a register");
  asm volatile("" : "+r"(value));
}

}  // namespace detail

// work(inputs...) in the rule's own floating-point status, the caller's as it
// was once it returns: its flags, set or clear, its rounding and its traps.
// The inputs are the values in registers that the work's arithmetic starts
// from (what it reads from memory is read after the save); what it writes to
// memory is written before the restore, and its result made before it.
template <typename Work, typename... Inputs>
auto keeping_float_status(Work work, Inputs... inputs) {
  // The caller's status stays in the memory that stmxcsr stores it in, and
  // ldmxcsr loads it from there: held in a register across the work, it took
  // a register saved and restored and a store back for the load (3
  // instructions of price_reply's 135).
  volatile std::uint32_t caller;
  detail::store_float_status(caller);
  if ((caller & ~detail::kFloatFlags) != detail::kOwnFloatStatus) {
    const volatile std::uint32_t own = detail::kOwnFloatStatus;
    detail::load_float_status(own);
  }
  (detail::hold(inputs), ...);
  auto result = work(std::move(inputs)...);
  detail::hold(result);
  detail::load_float_status(caller);
  return result;
}

}  // namespace price
