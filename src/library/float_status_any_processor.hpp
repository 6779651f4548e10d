// The caller's floating-point status kept across a call, on a processor of
// any other kind: through <cfenv>, the whole environment saved, the traps
// held off and rounding to nearest set, then the environment put back.
#pragma once

#include <cfenv>
#include <type_traits>
#include <utility>

namespace price {
namespace detail {

// A value that the compiler must take as made here, or used here, as a
// volatile access is ordered with the calls around it: no arithmetic on it
// moves above the environment's save, nor any that makes it below the
// restore.
template <typename Value>
void hold(Value& value) {
  static_assert(std::is_scalar_v<Value>, "a value that fits a register");
  volatile Value held = value;
  value = held;
}

}  // namespace detail

// work(inputs...) with no trap and rounding to nearest, the caller's
// environment as it was once it returns: its flags, set or clear, its
// rounding and its traps. The inputs are the values that the work's
// arithmetic starts from; what it writes to memory is written before the
// restore, and its result made before it.
template <typename Work, typename... Inputs>
auto keeping_float_status(Work work, Inputs... inputs) {
  std::fenv_t caller;
  // A system that cannot hold the traps off, or round to nearest, gives the
  // call the caller's environment: a C library that has no traps or no other
  // rounding.
  static_cast<void>(std::feholdexcept(&caller));
  static_cast<void>(std::fesetround(FE_TONEAREST));
  (detail::hold(inputs), ...);
  auto result = work(std::move(inputs)...);
  detail::hold(result);
  static_cast<void>(std::fesetenv(&caller));
  return result;
}

}  // namespace price
