/* The price rule as a library: the reply to a request, as price writes it, and
 * the price of an area code and a quantity already read. Every function works
 * on the caller's memory alone: no allocation, no state, safe from any thread. */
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

/* The price of the quantity in the area, set at *price with PRICE_OK; *price is
 * left as it was with either error. Defined for every area code and every float. */
PRICE_API enum price_status price_of(int32_t area, float quantity, float *price);

/* The library's version, "MAJOR.MINOR.PATCH" ("1.0.0"): a string that lives as
 * long as the library. */
PRICE_API const char *price_version(void);

#ifdef __cplusplus
}
#endif

#endif /* PRICE_PRICE_H */
