// What a run has done, for --progress: the bytes of input read or answered,
// counted as the input passes through, and the lines answered, counted by the
// threads that answer them (PipelineOptions::lines_answered); read by the
// display.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include "request_input.hpp"

namespace price::batch {

struct ProgressCounts {
  std::atomic<std::uint64_t> input_bytes{0};
  std::atomic<std::uint64_t> lines{0};
};

// An input counted as it goes: the bytes read in turn, and, for a file read
// at offsets, how far its offset moves on, which the file's pipeline moves as
// its replies go out. Everything is passed on unchanged.
class CountedInput final : public RequestInput {
 public:
  CountedInput(RequestInput& input, ProgressCounts& counts);

  ReadResult read(char* buffer, std::size_t size) override;
  bool readable_within(int milliseconds) override { return input_.readable_within(milliseconds); }
  void wait_readable() override { input_.wait_readable(); }
  ReadResult read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    return input_.read_at(offset, buffer, size);
  }
  [[nodiscard]] std::optional<FileSpan> file_span() const override { return input_.file_span(); }
  void seek_to(std::uint64_t offset) override;

 private:
  RequestInput& input_;
  ProgressCounts& counts_;
  std::uint64_t position_ = 0;  // where reading in turn stands, counted up to here
};

}  // namespace price::batch
