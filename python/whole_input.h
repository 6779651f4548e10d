/* The replies to a whole input, as price-batch writes them for it as its
 * standard input: past a UTF-8 byte order mark, or UTF-16 after its mark
 * decoded to UTF-8, each line answered, and a last line without LF too. */
#ifndef PRICE_WHOLE_INPUT_H
#define PRICE_WHOLE_INPUT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  char *replies; /* from malloc, the caller's to free; NULL when memory ran out */
  size_t length; /* bytes of replies; when replies is NULL, not 0 */
} price_whole_replies;

/* Needs no interpreter: called with its lock let go. */
price_whole_replies price_reply_to_whole_input(const char *input, size_t length);

#ifdef __cplusplus
}
#endif

#endif /* PRICE_WHOLE_INPUT_H */
