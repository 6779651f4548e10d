// A fuzz target's check: a failed one stops the fuzzer with the input kept.
#pragma once

#include <cstdlib>

namespace price::fuzzing {

inline void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace price::fuzzing
