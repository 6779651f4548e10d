#include "progress_counts.hpp"

namespace price::batch {
CountedInput::CountedInput(RequestInput& input, ProgressCounts& counts)
    : input_(input), counts_(counts) {
  if (const std::optional<FileSpan> file = input.file_span()) {
    position_ = file->offset;
  }
}

ReadResult CountedInput::read(char* buffer, std::size_t size) {
  const ReadResult result = input_.read(buffer, size);
  if (result.status == ReadStatus::data) {
    position_ += result.size;
    counts_.input_bytes.fetch_add(result.size, std::memory_order_relaxed);
  }
  return result;
}

void CountedInput::seek_to(std::uint64_t offset) {
  // Forward only: the bytes before the offset are answered, or skipped (a
  // byte order mark), and will not be read in turn.
  if (offset > position_) {
    counts_.input_bytes.fetch_add(offset - position_, std::memory_order_relaxed);
  }
  position_ = offset;
  input_.seek_to(offset);
}

}  // namespace price::batch
