// What the first bytes of an input say about its text: a byte order mark of
// UTF-8 (EF BB BF), of UTF-16 little-endian (FF FE) or big-endian (FE FF), or
// none, as Windows tools write them (Notepad, PowerShell 5.1's `>`).
#pragma once

#include <cstddef>
#include <string_view>

namespace price {

enum class TextEncoding {
  bytes,                // no mark: the bytes as they are
  utf8,                 // a UTF-8 mark, skipped; the rest as it is
  utf16_little_endian,  // each character two bytes, the low one first
  utf16_big_endian,     // each character two bytes, the high one first
};

struct ByteOrderMark {
  TextEncoding encoding;
  std::size_t size;  // the mark's bytes, 0 when there is none
};

// The longest mark: what an input's first read needs to tell.
inline constexpr std::size_t kLongestMark = 3;

constexpr bool is_utf16(TextEncoding encoding) {
  return encoding == TextEncoding::utf16_little_endian ||
         encoding == TextEncoding::utf16_big_endian;
}

namespace detail {
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

constexpr bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

constexpr bool begins(std::string_view mark, std::string_view first) {
  return first.size() < mark.size() && starts_with(mark, first);
}
}  // namespace detail

// True while `first`, the input's first bytes, is a proper beginning of a
// mark: only more bytes can tell. A request's first byte never is one, so a
// line typed at a terminal is never held up.
constexpr bool may_become_mark(std::string_view first) {
  using detail::begins;
  return !first.empty() &&
         (begins(detail::kUtf8Mark, first) || begins(detail::kUtf16LittleEndianMark, first) ||
          begins(detail::kUtf16BigEndianMark, first));
}

// The mark that `first` starts with: `first` holds the input's first
// kLongestMark bytes, or all of it if it is shorter.
constexpr ByteOrderMark byte_order_mark(std::string_view first) {
  using detail::starts_with;
  if (starts_with(first, detail::kUtf8Mark)) {
    return {TextEncoding::utf8, detail::kUtf8Mark.size()};
  }
  if (starts_with(first, detail::kUtf16LittleEndianMark)) {
    return {TextEncoding::utf16_little_endian, detail::kUtf16LittleEndianMark.size()};
  }
  if (starts_with(first, detail::kUtf16BigEndianMark)) {
    return {TextEncoding::utf16_big_endian, detail::kUtf16BigEndianMark.size()};
  }
  return {TextEncoding::bytes, 0};
}

}  // namespace price
