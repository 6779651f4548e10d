#include "requests.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "chunk.hpp"
#include "file_pipeline.hpp"
#include "stream_pipeline.hpp"
#include "text_source.hpp"

namespace price::batch {

PipelineResult answer_requests(RequestInput& input, ByteSink& sink,
                               const PipelineOptions& options) {
  // One store for both: the chunks had for the file are had again after it.
  // Their replies end their lines as the sink takes them.
  ChunkStore store(options.chunk_bytes, sink.line_end(), options.lines_answered);
  std::optional<FileSpan> file = input.file_span();
  if (!file) {
    TextSource text(input);  // finds a byte order mark as it reads
    return answer_stream(text, sink, options, store);
  }
  // A file's requests start after its byte order mark. The offset is set again
  // even with no mark: on Windows a read at an offset moves it.
  const FileMark first = file_byte_order_mark(input, file->offset);
  if (first.read_error != 0) {
    return {Outcome::read_failed, first.read_error};
  }
  const ByteOrderMark mark = first.mark;
  file->offset += mark.size;
  input.seek_to(file->offset);
  TextSource text(input, mark.encoding);
  // UTF-16 is decoded as it streams; other text is read at offsets, on every
  // thread, up to its last whole line.
  // What follows the file's part is answered in memory had before it: the
  // input is answered whole, or refused before any reply.
  StreamAnswer rest(text, sink, options, store);
  if (!rest) {
    return {Outcome::no_memory, ENOMEM};
  }
  if (!is_utf16(mark.encoding) && options.threads > 1 && file->size > file->offset &&
      file->size - file->offset >= 2 * options.chunk_bytes) {
    const FileAnswered answered =
        answer_file(input, {file->offset, file->size}, sink, options, store);
    // Without the memory of the file's pipeline, nothing was answered: the
    // file is read in turn, from its start, as a pipe would be.
    if (answered.result.outcome == Outcome::no_memory) {
      return rest.run();
    }
    if (answered.result.outcome != Outcome::answered) {
      return answered.result;  // nothing after a failure is answered
    }
    input.seek_to(answered.resume_at);
    PipelineResult result = rest.run();
    result.threads = std::max(result.threads, answered.result.threads);
    return result;
  }
  return rest.run();
}

}  // namespace price::batch
