/* A baseline: the straightforward exact C filter, one request per line, read
 * with fgets, the area code with strtol and the quantity with strtof, the price
 * written by hand. It answers well-formed lines as price-batch does. */
#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* reply(const char* line, char* out) {
  char* end = NULL;
  errno = 0;
  const long area = strtol(line, &end, 10);
  if (end == line) return "Error in Input\n";
  if (errno != 0 || area < 0 || area > 4) return "Error in Area\n";
  if (*end != ',') return "Error in Input\n";
  const char* q = end + 1;
  while (isspace((unsigned char)*q)) ++q;
  const char* digits = (*q == '+' || *q == '-') ? q + 1 : q;
  if (!isdigit((unsigned char)*digits) && *digits != '.') return "Error in Input\n";
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return "Error in Input\n";
  char* qend = NULL;
  float quantity = strtof(q, &qend);
  if (qend == q) return "Error in Input\n";
  const float product = quantity * 100.0f;
  if (!(product >= -2147483648.0f && product < 2147483648.0f)) return "Error in Quantity\n";
  if ((int32_t)product % 100 != 0) quantity += 1.0f;
  const int32_t n = (int32_t)quantity - 1;
  static const int32_t rate[5] = {3, 4, 5, 0, 10}, base[5] = {10, 10, 15, 15, 15};
  const float price =
      area == 3 ? (float)((double)n * 6.5 + 15.0) : (float)(n * rate[area] + base[area]);
  const int64_t halves = (int64_t)(price * 2.0f);
  uint64_t whole = (uint64_t)(halves < 0 ? -halves : halves) / 2;
  char text[24];
  char* first = text + sizeof text;
  *--first = '\0';
  memcpy(first -= 4, halves % 2 != 0 ? ".50\n" : ".00\n", 4);
  do {
    *--first = (char)('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (price < 0) *--first = '-';
  memcpy(out, "Price: ", 7);
  strcpy(out + 7, first);
  return out;
}

int main(void) {
  static char line[1 << 16];
  char out[64];
  while (fgets(line, sizeof line, stdin) != NULL) {
    fputs(reply(line, out), stdout);
  }
  return 0;
}
