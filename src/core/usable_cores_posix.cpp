// The cores a process may run on, on a POSIX system: its affinity on Linux,
// the processors online elsewhere.
#include <sched.h>
#include <unistd.h>

#include "usable_cores.hpp"

namespace price {

unsigned usable_cores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return 1;
#else
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
#endif
}

}  // namespace price
