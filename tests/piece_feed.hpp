// A text given to the request reader in pieces, counting how much of it the
// reader took: a request that arrives in several reads. Unlike price's
// BlockFeed, which gives its one block whole (and so lets the reader take
// its in-place path), pieces of one character take the reader's character
// path, and they alone let taken() tell exactly how far the reader went.
#pragma once

#include <cstddef>
#include <string_view>

namespace price::testing {

class PieceFeed {
 public:
  // Pieces of `piece` characters, one by default.
  explicit PieceFeed(std::string_view text, std::size_t piece = 1)
      : PieceFeed(text, piece, piece) {}

  // The text in two reads, cut after `cut` characters (at least one).
  static PieceFeed cut_at(std::string_view text, std::size_t cut) {
    return PieceFeed(text, cut, text.size());
  }

  std::string_view refill() {
    const std::string_view given = text_.substr(taken_, taken_ == 0 ? first_ : piece_);
    taken_ += given.size();
    return given;
  }

  [[nodiscard]] std::size_t taken() const { return taken_; }

 private:
  PieceFeed(std::string_view text, std::size_t first, std::size_t piece)
      : text_(text), first_(first), piece_(piece) {}

  std::string_view text_;
  std::size_t first_;  // the first piece's length
  std::size_t piece_;  // every other piece's
  std::size_t taken_ = 0;
};

}  // namespace price::testing
