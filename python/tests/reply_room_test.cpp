// The room for a whole input's replies hands them over byte for byte, small
// or large, grown or not, into memory that starts at the offset within a page
// it was placed for or at another (pages moved where the system can, copied
// otherwise), and that memory stays the allocator's to use again.
#include "reply_room.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct HandOver {
  const char* name;
  std::size_t length;
  bool grown;         // the room grown once before it is full
  bool placed_alike;  // the room placed for where the memory starts
};

// Every byte told from its neighbours and from a page's worth away.
char pattern(std::size_t at) { return static_cast<char>((at * 7 + at / 4093) % 251); }

// Memory from the allocator, as the interpreter's objects have it.
using MallocBlock = std::unique_ptr<char, decltype(&std::free)>;

class ReplyRoom : public testing::TestWithParam<HandOver> {};

TEST_P(ReplyRoom, HandsOverItsRepliesWhole) {
  const HandOver& hand_over = GetParam();
  const std::size_t length = hand_over.length;
  MallocBlock block(static_cast<char*>(std::malloc(length + 64)), &std::free);
  ASSERT_NE(block, nullptr);
  char* const to = block.get() + 48;
  price_reply_room room;
  const std::size_t first_room = hand_over.grown ? length / 2 + 1 : length;
  const std::uintptr_t like =
      reinterpret_cast<std::uintptr_t>(to) + (hand_over.placed_alike ? 0 : 8);
  ASSERT_EQ(price_reply_room_take(&room, first_room, like), 0);
  for (std::size_t at = 0; at < length; ++at) {
    if (at == room.room) {
      ASSERT_EQ(price_reply_room_grow(&room), 0);
    }
    room.replies[at] = pattern(at);
  }
  ASSERT_EQ(price_reply_room_hand_over(&room, to, length), 0);
  EXPECT_EQ(room.replies, nullptr);
  std::size_t wrong = 0;
  for (std::size_t at = 0; at < length; ++at) {
    wrong += to[at] != pattern(at) ? std::size_t{1} : std::size_t{0};
  }
  EXPECT_EQ(wrong, 0U);
  block.reset();
  // The memory back with the allocator, used again whole.
  const MallocBlock again(static_cast<char*>(std::malloc(length + 64)), &std::free);
  ASSERT_NE(again, nullptr);
  std::memset(again.get(), 1, length + 64);
}

TEST(ReplyRoomUnused, IsGivenBack) {
  price_reply_room room;
  for (const std::size_t size : {std::size_t{100}, std::size_t{16} * 1024 * 1024}) {
    ASSERT_EQ(price_reply_room_take(&room, size, 0), 0);
    room.replies[size - 1] = 'x';
    price_reply_room_give_back(&room);
    EXPECT_EQ(room.replies, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReplyRoom,
    testing::Values(HandOver{"Small", 1000, false, true}, HandOver{"SmallGrown", 1000, true, true},
                    HandOver{"LargePlacedAlike", (std::size_t{24} << 20) + 123, false, true},
                    HandOver{"LargeGrown", (std::size_t{24} << 20) + 123, true, true},
                    HandOver{"LargePlacedElsewhere", (std::size_t{24} << 20) + 123, false, false},
                    HandOver{"JustLarge", std::size_t{4} << 20, false, true}),
    [](const testing::TestParamInfo<HandOver>& param) { return std::string(param.param.name); });

}  // namespace
