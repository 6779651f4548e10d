// A file whose bytes are read at chosen offsets, by several threads at once:
// standard input when it is a regular file, scripted files for the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_source.hpp"

namespace price {

class PositionedSource {
 public:
  PositionedSource() = default;
  PositionedSource(const PositionedSource&) = delete;
  PositionedSource& operator=(const PositionedSource&) = delete;

  // One read of at most `size` bytes from `offset`: fewer near the end of the
  // file, ReadStatus::ended at or past it. It moves no shared offset, so
  // threads may read at once.
  virtual ReadResult read_at(std::uint64_t offset, char* buffer, std::size_t size) = 0;

 protected:
  // As ByteSource: never deleted through this interface.
  ~PositionedSource() = default;
  PositionedSource(PositionedSource&&) = default;
  PositionedSource& operator=(PositionedSource&&) = default;
};

// The one read step at an offset: reads from `offset` until `size` bytes are
// read (ReadStatus::data), the file ends first (ReadStatus::ended), or a read
// fails (ReadStatus::failed, with its failure_reason); `size` in the result is
// the bytes read in each case.
inline ReadResult read_at_fully(PositionedSource& file, std::uint64_t offset, char* buffer,
                                std::size_t size) {
  std::size_t read = 0;
  while (read < size) {
    const ReadResult result = file.read_at(offset + read, buffer + read, size - read);
    if (result.status == ReadStatus::failed) {
      return {ReadStatus::failed, read, failure_reason(result)};
    }
    if (result.status != ReadStatus::data) {
      return {ReadStatus::ended, read, 0};
    }
    read += result.size;
  }
  return {ReadStatus::data, read, 0};
}

}  // namespace price
