// price_replies reads the lines it answers and little more: a loop of calls
// over lines before a long last line never reads that line's far part, which
// here lies on pages that may not be touched (a call that looked for the
// input's last LF from its end, as one once did, faulted at once). And
// price_reply, which reads a request where it lies, reads no byte after it.
#include <price/price.h>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(PriceRepliesReads, NoFurtherThanARoomPastTheLinesItAnswers) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  constexpr std::size_t kRoom = std::size_t{64} * 1024;
  const std::string line = "2,3.4\n";
  const std::size_t line_count = 60'000;  // replies of several rooms
  const std::size_t lines_size = line.size() * line_count;
  // The lines, then a last line without LF of 64 rooms, all but its first
  // two rooms (rounded to pages) guarded.
  const std::size_t readable = (lines_size + 2 * kRoom + page - 1) / page * page;
  const std::size_t size = lines_size + 64 * kRoom;
  const std::size_t mapped = (size + page - 1) / page * page;
  void* const mapping =
      mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  auto* const input = static_cast<char*>(mapping);
  for (std::size_t i = 0; i < line_count; ++i) {
    line.copy(input + i * line.size(), line.size());
  }
  std::memset(input + lines_size, ' ', size - lines_size);
  ASSERT_EQ(mprotect(input + readable, mapped - readable, PROT_NONE), 0);

  std::string out(kRoom, '\0');
  const std::string reply = "Price: 30.00\n";
  std::size_t done = 0;
  std::size_t calls = 0;
  // Every call that the room stops: those before the lines run out.
  while ((lines_size - done) / line.size() * reply.size() > kRoom) {
    std::size_t consumed = 0;
    const std::size_t written =
        price_replies(input + done, size - done, out.data(), out.size(), &consumed);
    ASSERT_EQ(consumed % line.size(), 0U);
    ASSERT_EQ(written, consumed / line.size() * reply.size());
    ASSERT_GT(consumed, 0U);
    done += consumed;
    ++calls;
  }
  EXPECT_GE(calls, 4U);
  // The rest, with the whole last line readable: the last lines answered,
  // and the last line left to the caller.
  ASSERT_EQ(mprotect(input + readable, mapped - readable, PROT_READ | PROT_WRITE), 0);
  while (done != lines_size) {
    std::size_t consumed = 0;
    price_replies(input + done, size - done, out.data(), out.size(), &consumed);
    ASSERT_GT(consumed, 0U);
    done += consumed;
  }
  std::size_t consumed = 1;
  EXPECT_EQ(price_replies(input + done, size - done, out.data(), out.size(), &consumed), 0U);
  EXPECT_EQ(consumed, 0U);
  munmap(mapping, mapped);
}

// Requests of every shape that the common line reads and of the shapes
// beside it, each ending where a page that may not be touched begins; each
// reply is the reply to the same bytes anywhere else.
TEST(PriceReplyReads, NoByteAfterTheRequest) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* const mapping =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  char* const guard = static_cast<char*>(mapping) + page;
  ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
  const std::vector<std::string> requests = {
      "",
      "2",
      "2,",
      "0,0",
      "2,3.4",
      "2,  3.4",
      "2, ",
      "4,1.",
      "2,.5",
      "2,.",
      "2,12345678",
      "2,1234.5678",
      "2,12345678.",
      "2,123456789",
      "2,3.4\r",
      "2,3.4\r\n",
      "2,3.4\n7",
      "7,1",
      "9,99999999",
      "2,1e5",
      "2,1e",
      "2,3.4 ",
      "2,0x1p3",
      "-2,3",
      "23,4",
      "2,                                                                3.4"};
  for (const std::string& request : requests) {
    char* const at = guard - request.size();
    request.copy(at, request.size());
    char reply[PRICE_REPLY_MAX];
    const std::size_t length = price_reply(at, request.size(), reply);
    char expected[PRICE_REPLY_MAX];
    const std::string copy = request + "7";  // a byte after it that would change the reply
    EXPECT_EQ(std::string(reply, length),
              std::string(expected, price_reply(copy.data(), request.size(), expected)))
        << request;
  }
  munmap(mapping, 2 * page);
}

}  // namespace
