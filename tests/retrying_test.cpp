// Reads and writes through the system, as the standard streams make them: an
// interrupted call (EINTR, as when the process is stopped and continued while
// it waits on a socket with a timeout) is made again, never reported.
#include "byte_sink.hpp"
#include "byte_source.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace price {
namespace {

// A system call that fails with the given errors in turn, then returns `last`.
struct ScriptedCall {
  std::vector<int> errors;
  long last;
  mutable std::size_t calls = 0;
  long operator()() const {
    if (calls < errors.size()) {
      errno = errors[calls++];
      return -1;
    }
    ++calls;
    return last;
  }
};

TEST(RetryingTest, InterruptedReadIsMadeAgain) {
  const ScriptedCall read{{EINTR, EINTR, EINTR}, 7};
  const ReadResult result = read_retrying(read);
  EXPECT_EQ(result.status, ReadStatus::data);
  EXPECT_EQ(result.size, 7U);
  EXPECT_EQ(read.calls, 4U);
  const ScriptedCall ended{{EINTR}, 0};
  EXPECT_EQ(read_retrying(ended).status, ReadStatus::ended);
}

TEST(RetryingTest, InterruptedWriteIsMadeAgain) {
  const ScriptedCall write{{EINTR, EINTR}, 5};
  const WriteResult result = write_retrying(write);
  EXPECT_EQ(result.status, WriteStatus::written);
  EXPECT_EQ(result.size, 5U);
  EXPECT_EQ(write.calls, 3U);
}

TEST(RetryingTest, WouldBlockAndFailuresAreTold) {
  EXPECT_EQ(read_retrying(ScriptedCall{{EINTR, EAGAIN}, 1}).status, ReadStatus::would_block);
  EXPECT_EQ(write_retrying(ScriptedCall{{EAGAIN}, 1}).status, WriteStatus::would_block);
  const ReadResult reset = read_retrying(ScriptedCall{{EINTR, ECONNRESET}, 1});
  EXPECT_EQ(reset.status, ReadStatus::failed);
  EXPECT_EQ(reset.error, ECONNRESET);
  const WriteResult full = write_retrying(ScriptedCall{{ENOSPC}, 1});
  EXPECT_EQ(full.status, WriteStatus::failed);
  EXPECT_EQ(full.error, ENOSPC);
}

}  // namespace
}  // namespace price
