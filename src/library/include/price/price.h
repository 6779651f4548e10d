/* The price rule as a library: the reply to a request, as price writes it, and
 * the price of an area code and a quantity already read. Every function works
 * on the caller's memory alone: no allocation, no state, safe from any thread.
 * None raises a floating-point exception for any input but a signalling NaN:
 * under any enabled traps and any rounding every result is as documented, and
 * every flag is as it was before the call, set or clear. */
#ifndef PRICE_PRICE_H
#define PRICE_PRICE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(PRICE_BUILDING_LIBRARY)
#define PRICE_API __declspec(dllexport)
#elif defined(__GNUC__) && defined(PRICE_BUILDING_LIBRARY)
#define PRICE_API __attribute__((visibility("default")))
#else
#define PRICE_API
#endif

/* The version of these declarations; price_version() gives the library's. */
#define PRICE_VERSION_MAJOR 1
#define PRICE_VERSION_MINOR 0
#define PRICE_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

/* Room for any reply line, its LF included; the longest,
 * "Price: -214748352.00\n", has 21 bytes. */
#define PRICE_REPLY_MAX 32

enum price_status {
  PRICE_OK = 0,            /* the price is set */
  PRICE_AREA_ERROR = 1,    /* the area code is not in the tariff */
  PRICE_QUANTITY_ERROR = 2 /* the quantity is too large to be priced, infinite or NaN */
};

/* Writes the reply line to the request, LF included and no terminating NUL, at
 * reply (room for PRICE_REPLY_MAX bytes) and returns its length. The request is
 * the length bytes at request (any bytes; request may be NULL when length is 0),
 * read as price reads its whole standard input: the reply is byte for byte the
 * line price writes on Linux ("Price: 30.00\n" to "2,3.4"). */
PRICE_API size_t price_reply(const char *request, size_t length, char *reply);

/* Writes the reply lines to the lines of lines[0, length) that end with LF, in
 * order, at replies (room bytes, no terminating NUL), and returns how many bytes
 * it wrote. Each reply is what price_reply gives for its line's bytes. Sets
 * *consumed (when consumed is not NULL) to the bytes of lines whose replies were
 * written. It stops before a line whose reply would not fit and before a last
 * line without LF: that line is the caller's to pass again with more bytes or
 * more room, or to price_reply at the end of the input. With room for
 * PRICE_REPLY_MAX bytes and one whole line, it answers at least that line.
 * lines may be NULL when length is 0, and replies when room is 0. */
PRICE_API size_t price_replies(const char *lines, size_t length, char *replies, size_t room,
                               size_t *consumed);

/* The price of the quantity in the area, set at *price with PRICE_OK; *price is
 * left as it was with either error. Defined for every area code and every float. */
PRICE_API enum price_status price_of(int32_t area, float quantity, float *price);

/* For each i below count, prices[i] and statuses[i] are what price_of(areas[i],
 * quantities[i], ...) gives, except that with an error prices[i] is a quiet NaN,
 * so that the prices stand on their own. statuses may be NULL. Returns how many
 * are PRICE_OK. The arrays may be NULL when count is 0. */
PRICE_API size_t price_of_each(const int32_t *areas, const float *quantities, size_t count,
                               float *prices, uint8_t *statuses);

/* The library's version, "MAJOR.MINOR.PATCH" ("1.0.0"): a string that lives as
 * long as the library. */
PRICE_API const char *price_version(void);

#ifdef __cplusplus
}
#endif

#endif /* PRICE_PRICE_H */
