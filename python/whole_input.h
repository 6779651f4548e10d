/* The replies to a whole input, as price-batch writes them for it as its
 * standard input: past a UTF-8 byte order mark, or UTF-16 after its mark
 * decoded to UTF-8, each line answered, and a last line without LF too. They
 * come a window at a time, so that the caller keeps them where it likes. */
#ifndef PRICE_WHOLE_INPUT_H
#define PRICE_WHOLE_INPUT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  const char *lines; /* the UTF-8 lines not yet answered */
  size_t left;       /* their bytes */
  char *decoded;     /* UTF-16 input decoded whole, from malloc; NULL otherwise */
} price_whole_input;

/* None of these needs the interpreter: they may be called with its lock let go. */

/* Reads the input's byte order mark, and decodes UTF-16 whole. 0, or -1 when
 * memory ran out (nothing then to end). The input stays the caller's, and
 * unchanged, until price_whole_input_end. */
int price_whole_input_begin(price_whole_input *whole, const char *input, size_t length);

/* The replies to the next lines, as many as fit, written at window (room of at
 * least PRICE_REPLY_MAX bytes), the last line's without LF included: their
 * bytes, never 0 while a line is left; 0 once every line is answered. */
size_t price_whole_input_next(price_whole_input *whole, char *window, size_t room);

/* Gives back the decoded text. */
void price_whole_input_end(price_whole_input *whole);

#ifdef __cplusplus
}
#endif

#endif /* PRICE_WHOLE_INPUT_H */
