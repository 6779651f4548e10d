// Once a room's pages have moved into the caller's memory, the address range
// they left may be given to another thread at once; the room is given back
// around it, so that the other thread's mapping survives. The move is
// wrapped (the test is linked with --wrap=mremap) to map a page into that
// range as soon as it is free, as another thread's mmap might.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "reply_room.h"

namespace {

// The page mapped into the range a move has left, if any.
void* g_taken_page = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

extern "C" {
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
void* __real_mremap(void* old_address, std::size_t old_size, std::size_t new_size, int flags, ...);

// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming)
void* __wrap_mremap(void* old_address, std::size_t old_size, std::size_t new_size, int flags, ...) {
  void* new_address = nullptr;
  if ((flags & MREMAP_FIXED) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    new_address = va_arg(arguments, void*);
    va_end(arguments);
  }
  void* const moved = __real_mremap(old_address, old_size, new_size, flags, new_address);
  if (moved != MAP_FAILED && (flags & MREMAP_FIXED) != 0 && g_taken_page == nullptr) {
    // Another thread's page, in the middle of the range the move left.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    char* const middle = static_cast<char*>(old_address) + old_size / 2 / page * page;
    void* const taken = mmap(middle, page, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (taken == middle) {
      g_taken_page = taken;
      *static_cast<volatile char*>(taken) = 'x';
    }
  }
  return moved;
}
}

namespace {

TEST(ReplyRoomMove, LeavesWhatOthersMapWhereItsPagesWere) {
  const std::size_t length = (std::size_t{24} << 20) + 123;
  const std::unique_ptr<char, decltype(&std::free)> block(
      static_cast<char*>(std::malloc(length + 64)), &std::free);
  ASSERT_NE(block, nullptr);
  char* const to = block.get() + 48;
  price_reply_room room;
  ASSERT_EQ(price_reply_room_take(&room, length, reinterpret_cast<std::uintptr_t>(to)), 0);
  for (std::size_t at = 0; at < length; ++at) {
    room.replies[at] = static_cast<char>(at % 251);
  }
  ASSERT_EQ(price_reply_room_hand_over(&room, to, length), 0);
  if (g_taken_page == nullptr) {
    GTEST_SKIP() << "the pages were copied here, not moved";
  }
  // Still mapped: mincore fails with ENOMEM on an unmapped page.
  unsigned char resident = 0;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  ASSERT_EQ(mincore(g_taken_page, page, &resident), 0) << "the other thread's page was unmapped";
  EXPECT_EQ(*static_cast<volatile char*>(g_taken_page), 'x');
  std::size_t wrong = 0;
  for (std::size_t at = 0; at < length; ++at) {
    wrong += to[at] != static_cast<char>(at % 251) ? std::size_t{1} : std::size_t{0};
  }
  EXPECT_EQ(wrong, 0U);
  static_cast<void>(munmap(g_taken_page, page));
}

}  // namespace
