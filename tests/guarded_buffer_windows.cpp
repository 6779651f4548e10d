/*
 * Commits the buffer's pages and one further page together, then bars access to that last one.
 */
#include <windows.h>

#include <cstdlib>

#include "guarded_buffer.hpp"

namespace price::testing {

GuardedBuffer::GuardedBuffer(std::size_t capacity) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  const std::size_t pages = (capacity + page - 1) / page;
  mapped_ = (pages + 1) * page;
  mapping_ = VirtualAlloc(nullptr, mapped_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (mapping_ == nullptr) {
    std::abort();
  }
  guard_ = static_cast<char*>(mapping_) + pages * page;
  // VirtualProtect fails if given nowhere to store the old protection.
  DWORD previous = 0;
  if (VirtualProtect(guard_, page, PAGE_NOACCESS, &previous) == 0) {
    std::abort();
  }
}

// MEM_RELEASE requires a size of 0 and frees the whole region.
GuardedBuffer::~GuardedBuffer() { VirtualFree(mapping_, 0, MEM_RELEASE); }

}  // namespace price::testing
