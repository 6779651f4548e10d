// Standard output's LFs as CR LF, in blocks, for the text given to it with LF.
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstring>

#include "standard_streams_windows.hpp"

namespace price {

// Copies the bytes to `out` with a CR before each LF: the size copied. `out`
// has room for twice the bytes. The writing thread does this for every reply
// of every thread, so it goes 16 bytes at a time: each block is stored whole,
// and where it holds a LF, only the bytes before it count, followed by CR LF;
// the next block starts after the LF. A reply line takes one step.
std::size_t to_crlf(const char* in, std::size_t size, char* out) {
  char* const begin = out;
  const char* const end = in + size;
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  // Each byte left gives at least one, so a 16-byte store at `out` with 16
  // bytes still to read stays within twice the bytes.
  while (end - in >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    if (lfs == 0) {
      in += 16;
      out += 16;
      continue;
    }
    const auto before = static_cast<std::size_t>(__builtin_ctz(lfs));
    out[before] = '\r';
    out[before + 1] = '\n';
    out += before + 2;
    in += before + 1;
  }
#endif
  for (; in != end; ++in) {
    if (*in == '\n') {
      *out++ = '\r';
    }
    *out++ = *in;
  }
  return static_cast<std::size_t>(out - begin);
}

}  // namespace price
