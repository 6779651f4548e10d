// An input of many requests: a stream read in turn, which, when it is a
// regular file, can also be read at offsets by several threads and moved to
// where reading in turn goes on. Standard input (standard_streams.hpp) is
// one; the tests script others.
#pragma once

#include <cstdint>
#include <optional>

#include "byte_source.hpp"
#include "positioned_source.hpp"

namespace price {

// Where a regular file stands: its offset, and its size then.
struct FileSpan {
  std::uint64_t offset;
  std::uint64_t size;
};

class RequestInput : public ByteSource, public PositionedSource {
 public:
  RequestInput() = default;

  // Where a regular file stands now; none for any other input.
  [[nodiscard]] virtual std::optional<FileSpan> file_span() const = 0;
  // Moves the file's offset to `offset`, where the next read in turn starts.
  virtual void seek_to(std::uint64_t offset) = 0;

 protected:
  ~RequestInput() = default;
  RequestInput(const RequestInput&) = delete;
  RequestInput& operator=(const RequestInput&) = delete;
  RequestInput(RequestInput&&) = delete;
  RequestInput& operator=(RequestInput&&) = delete;
};

}  // namespace price
