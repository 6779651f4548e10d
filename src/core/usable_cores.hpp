// How many cores this process may run on.
#pragma once

namespace price {

// The cores this process may run on: its CPU affinity where the system has one
// (so `taskset -c 0` means one core), at least 1.
[[nodiscard]] unsigned usable_cores();

}  // namespace price
