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

}  // namespace price
