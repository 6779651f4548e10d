#include "reply_writer.hpp"

#include <string_view>

namespace price::batch {

void ReplyWriter::start(RequestInput* file, std::uint64_t resume_at) {
  file_ = file;
  outcome_ = Outcome::answered;
  error_ = 0;
  resume_at_ = shown_at_ = resume_at;
}

bool ReplyWriter::fail(Outcome outcome, int error) {
  outcome_ = outcome;
  error_ = error;
  return false;
}

bool ReplyWriter::write(Chunk* const* chunks, unsigned count) {
  // The replies of chunks up to one whose reading failed (nothing after it
  // is written) go out together, but a chunk that ends with a long line's
  // reply goes out alone: the offset is moved past the lines before the long
  // line, and past the long line as soon as its reply is out, so that a
  // failed write never leaves a long line answered to be answered again.
  std::string_view pieces[kMaxChunks];
  for (unsigned next = 0; next < count;) {
    const unsigned first = next;
    int read_error = 0;
    do {
      const Chunk& chunk = *chunks[next++];
      pieces[next - 1] = std::string_view(chunk.replies, chunk.replies_size);
      read_error = all_answered(chunk) ? chunk.read_error : 0;
    } while (next < count && read_error == 0 && chunks[next - 1]->long_line == LongLine::none &&
             chunks[next]->long_line == LongLine::none);
    // The offset stands where the last call that went out moved it.
    if (const int error = write_all_gathered(sink_, pieces + first, next - first); error != 0) {
      return fail(Outcome::write_failed, error);
    }
    for (unsigned i = first; i < next; ++i) {
      if (chunks[i]->has_lines) {
        resume_at_ = chunks[i]->offset + chunks[i]->lines_begin;
      }
    }
    show_progress();
    if (read_error != 0) {
      return fail(Outcome::read_failed, read_error);
    }
  }
  return true;
}

void ReplyWriter::show_progress() {
  if (file_ != nullptr && resume_at_ != shown_at_) {
    file_->seek_to(resume_at_);
    shown_at_ = resume_at_;
  }
}

}  // namespace price::batch
