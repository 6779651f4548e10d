#include "requests.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "chunk.hpp"
#include "file_source.hpp"
#include "heap_object.hpp"
#include "pipeline.hpp"
#include "stream_source.hpp"
#include "text_source.hpp"

namespace price::batch {

PipelineResult answer_requests(RequestInput& input, ByteSink& sink,
                               const PipelineOptions& options) {
  // One store and one pipeline for a file's part and what follows it, had
  // before any reply: the input is answered whole, or refused before any
  // reply. Their replies end their lines as the sink takes them.
  ChunkStore store(options.chunk_bytes, sink.line_end(), options.lines_answered);
  HeapObject<Pipeline> pipeline;
  if (!pipeline.make(sink, options, store)) {
    return {Outcome::no_memory, ENOMEM};
  }
  std::optional<FileSpan> file = input.file_span();
  if (!file) {
    TextSource text(input);  // finds a byte order mark as it reads
    StreamSource stream(text);
    return pipeline->run(stream);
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
  StreamSource rest(text);
  // UTF-16 is decoded as it streams; other text is read at offsets, on every
  // thread, up to its last whole line, then in turn from there.
  if (!is_utf16(mark.encoding) && options.threads > 1 && file->size > file->offset &&
      file->size - file->offset >= 2 * options.chunk_bytes) {
    FileSource part(input, {file->offset, file->size}, options.chunk_bytes);
    const PipelineResult answered = pipeline->run(part);
    // Without the memory of the file's threads, nothing was answered: the
    // file is read in turn, from its start, as a pipe would be.
    if (answered.outcome == Outcome::no_memory) {
      return pipeline->run(rest);
    }
    if (answered.outcome != Outcome::answered) {
      return answered;  // nothing after a failure is answered
    }
    input.seek_to(pipeline->resume_at());
    PipelineResult result = pipeline->run(rest);
    result.threads = std::max(result.threads, answered.threads);
    return result;
  }
  return pipeline->run(rest);
}

}  // namespace price::batch
