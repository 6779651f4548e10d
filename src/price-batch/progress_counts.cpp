#include "progress_counts.hpp"

#include <algorithm>

namespace price::batch {
namespace {

std::uint64_t count_lines(std::string_view bytes) {
  return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace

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

WriteResult CountedOutput::write(std::string_view bytes) {
  const WriteResult result = output_.write(bytes);
  if (result.status == WriteStatus::written) {
    counts_.lines.fetch_add(count_lines(bytes.substr(0, result.size)), std::memory_order_relaxed);
  }
  return result;
}

WriteResult CountedOutput::write_gathered(const std::string_view* pieces, std::size_t count) {
  const WriteResult result = output_.write_gathered(pieces, count);
  if (result.status == WriteStatus::written) {
    std::size_t left = result.size;
    std::uint64_t lines = 0;
    for (std::size_t i = 0; i < count && left > 0; ++i) {
      const std::size_t taken = std::min(left, pieces[i].size());
      lines += count_lines(pieces[i].substr(0, taken));
      left -= taken;
    }
    counts_.lines.fetch_add(lines, std::memory_order_relaxed);
  }
  return result;
}

}  // namespace price::batch
