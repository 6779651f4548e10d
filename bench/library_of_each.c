/* price_of_each against a loop of price_of calls over the same arrays of
 * areas and quantities (a mix: 2% area errors, whole numbers, two decimals,
 * one decimal, and 10% too large to price), interleaved rounds, each figure
 * the median of the rounds; beside them the floor of the memory traffic, the
 * same loads and stores with nothing priced.
 *   library_of_each [COUNT [ROUNDS]]   (10^7 and 7 by default) */
#include <price/price.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kMostRounds = 63 };

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int by_value(const void *a, const void *b) {
  const double x = *(const double *)a;
  const double y = *(const double *)b;
  return (x > y) - (x < y);
}

static double median(double *times, int rounds) {
  qsort(times, (size_t)rounds, sizeof times[0], by_value);
  return times[rounds / 2];
}

int main(int argc, char **argv) {
  const size_t count = argc > 1 ? strtoul(argv[1], NULL, 10) : 10000000;
  int rounds = argc > 2 ? atoi(argv[2]) : 7;
  rounds = rounds < 1 ? 1 : rounds > kMostRounds ? kMostRounds : rounds;
  int32_t *areas = malloc(count * sizeof *areas);
  float *quantities = malloc(count * sizeof *quantities);
  float *prices = malloc(count * sizeof *prices);
  uint8_t *statuses = malloc(count);
  if (areas == NULL || quantities == NULL || prices == NULL || statuses == NULL) {
    return 1;
  }
  srand(28);
  for (size_t i = 0; i < count; ++i) {
    const int area_kind = rand() % 100;
    areas[i] = area_kind < 2 ? (rand() % 2 ? -1 : 5) : rand() % 5;
    const int kind = rand() % 10;
    quantities[i] = kind < 3   ? (float)(rand() % 500)
                    : kind < 8 ? (float)(rand() % 100000) / 100.0F
                    : kind < 9 ? (float)(rand() % 1000) / 10.0F
                               : (float)rand() * 1000.0F;
  }
  double loop[kMostRounds];
  double each[kMostRounds];
  double each_alone[kMostRounds];
  double floor[kMostRounds];
  size_t loop_priced = 0;
  size_t each_priced = 0;
  for (int round = 0; round < rounds; ++round) {
    double start = now();
    loop_priced = 0;
    for (size_t i = 0; i < count; ++i) {
      const enum price_status status = price_of(areas[i], quantities[i], &prices[i]);
      statuses[i] = (uint8_t)status;
      loop_priced += status == PRICE_OK;
    }
    loop[round] = now() - start;
    start = now();
    each_priced = price_of_each(areas, quantities, count, prices, statuses);
    each[round] = now() - start;
    start = now();
    price_of_each(areas, quantities, count, prices, NULL);
    each_alone[round] = now() - start;
    /* The floor: the same loads and stores, nothing priced. */
    start = now();
    for (size_t i = 0; i < count; ++i) {
      prices[i] = quantities[i];
      statuses[i] = (uint8_t)areas[i];
    }
    floor[round] = now() - start;
  }
  const double base = median(loop, rounds);
  printf("%zu elements, %d rounds, %zu priced by each\n", count, rounds, each_priced);
  printf("a loop of price_of           %8.2f ms  1.000\n", base * 1e3);
  printf("price_of_each                %8.2f ms  %.3f\n", median(each, rounds) * 1e3,
         median(each, rounds) / base);
  printf("price_of_each, no statuses   %8.2f ms  %.3f\n", median(each_alone, rounds) * 1e3,
         median(each_alone, rounds) / base);
  printf("the arrays alone, no pricing %8.2f ms  %.3f\n", median(floor, rounds) * 1e3,
         median(floor, rounds) / base);
  free(areas);
  free(quantities);
  free(prices);
  free(statuses);
  return loop_priced == each_priced ? 0 : 1;
}
