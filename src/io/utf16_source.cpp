/*
 * Turns raw UTF-16 into UTF-8 on demand. A read tries pending bytes first, then raw bytes already
 * held, then the stored end or failure, and only then the raw source. That order keeps the text in
 * sequence and delivers it all before the stop.
 */
#include "utf16_source.hpp"

#include <algorithm>
#include <cstring>

namespace price {

ReadResult Utf16Source::give_pending(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, pending_end_ - pending_begin_);
  std::memcpy(buffer, pending_.data() + pending_begin_, n);
  pending_begin_ += n;
  return {ReadStatus::data, n, 0};
}

ReadResult Utf16Source::read(char* buffer, std::size_t size) {
  if (size == 0) {
    return {ReadStatus::data, 0, 0};
  }
  for (;;) {
    if (pending_begin_ < pending_end_) {
      return give_pending(buffer, size);
    }
    if (begin_ < end_) {
      const Utf16Decoder::Decoded decoded =
          decoder_.decode(raw_bytes_.data() + begin_, end_ - begin_, buffer, size);
      begin_ += decoded.consumed;
      if (decoded.written > 0) {
        return {ReadStatus::data, decoded.written, 0};
      }
      if (decoded.consumed == 0) {
        // No room for the next character: it is decoded aside, given in part.
        const Utf16Decoder::Decoded aside = decoder_.decode(
            raw_bytes_.data() + begin_, end_ - begin_, pending_.data(), pending_.size());
        begin_ += aside.consumed;
        // With size 2 and a three-byte character, the next pass gives two bytes and the following
        // read the third.
        pending_begin_ = 0;
        pending_end_ = aside.written;
      }
      continue;  // a byte or a high surrogate was carried: more is read
    }
    if (stopped_) {
      // After a failure the decoder's leftover is not flushed. finish() must leave bytes_at_end()
      // at 0, or this branch would repeat.
      if (stop_.status == ReadStatus::ended && decoder_.bytes_at_end() > 0) {
        pending_begin_ = 0;
        pending_end_ = decoder_.finish(pending_.data(), pending_.size());
        continue;
      }
      return stop_;
    }
    // As many as fill the buffer with characters below U+0080, two bytes each.
    const std::size_t want = 2 * std::min(size, raw_bytes_.size() / 2);
    // Size 100 asks for 200 bytes. Nothing undecoded remains in raw_bytes_ here, so overwriting it
    // loses nothing.
    const ReadResult result = raw_.read(reinterpret_cast<char*>(raw_bytes_.data()), want);
    if (result.status == ReadStatus::data) {
      begin_ = 0;
      end_ = result.size;
    } else if (result.status == ReadStatus::would_block) {
      // Not stored, so the next read asks the raw source again.
      return result;
    } else {
      stopped_ = true;
      stop_ = result;
    }
  }
}

bool Utf16Source::readable_within(int milliseconds) {
  return pending_begin_ < pending_end_ || begin_ < end_ || stopped_ ||
         raw_.readable_within(milliseconds);
}

}  // namespace price
