/* The rule and the price's text, as the C filters write them. */
#include <stdint.h>
#include <string.h>

/* The price of a quantity in an area from 0 to 4; 0 when the hundredfold
 * quantity does not fit 32 bits, and the quantity is not priced. */
static int c_filter_price(long area, float quantity, float* price) {
  const float product = quantity * 100.0f;
  if (!(product >= -2147483648.0f && product < 2147483648.0f)) return 0;
  if ((int32_t)product % 100 != 0) quantity += 1.0f;
  const int32_t n = (int32_t)quantity - 1;
  static const int32_t rate[5] = {3, 4, 5, 0, 10}, base[5] = {10, 10, 15, 15, 15};
  *price = area == 3 ? (float)((double)n * 6.5 + 15.0) : (float)(n * rate[area] + base[area]);
  return 1;
}

/* The price as "%.2f" and a newline write it, in the bytes before `end`;
 * returns where they start. Every price is a whole number or a half: written
 * from its halves. */
static char* c_filter_price_text(float price, char* end) {
  const int64_t halves = (int64_t)(price * 2.0f);
  uint64_t whole = (uint64_t)(halves < 0 ? -halves : halves) / 2;
  char* first = end;
  memcpy(first -= 4, halves % 2 != 0 ? ".50\n" : ".00\n", 4);
  do {
    *--first = (char)('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (price < 0) *--first = '-';
  return first;
}
