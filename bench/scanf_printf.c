/* A reference point: the smallest C program that reads a request and writes a line. */
#include <stdio.h>

int main(void) {
  int area_code = 0;
  float quantity = 0.0f;
  if (scanf("%d,%f", &area_code, &quantity) != 2) {
    return 0;
  }
  printf("Price: %.2f\n", (double)quantity);
  return 0;
}
