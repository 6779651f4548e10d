#include "requests.hpp"

#include <optional>

#include "chunk.hpp"
#include "file_pipeline.hpp"
#include "stream_pipeline.hpp"

namespace price::batch {

PipelineResult answer_requests(RequestInput& input, ByteSink& sink,
                               const PipelineOptions& options) {
  // One store for both: the chunks had for the file are had again after it.
  ChunkStore store(options.chunk_bytes);
  const std::optional<FileSpan> file = input.file_span();
  if (file && options.threads > 1 && file->size > file->offset &&
      file->size - file->offset >= 2 * options.chunk_bytes) {
    const FileAnswered answered =
        answer_file(input, {file->offset, file->size}, sink, options, store);
    if (answered.result.outcome != Outcome::answered) {
      return answered.result;  // nothing after a failure is answered
    }
    input.seek_to(answered.resume_at);
  }
  return answer_stream(input, sink, options, store);
}

}  // namespace price::batch
