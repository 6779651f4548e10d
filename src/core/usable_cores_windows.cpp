// The cores a process may run on, on Windows.
#include <windows.h>

#include "usable_cores.hpp"

namespace price {

unsigned usable_cores() {
  // The processors in the process's affinity mask (`start /affinity 1`, or
  // `taskset -c 0` under Wine, gives one); on a machine of several processor
  // groups, the mask is of the group the process runs in.
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0 &&
      process_mask != 0) {
    unsigned count = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1) {
      ++count;
    }
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1;
}

}  // namespace price
