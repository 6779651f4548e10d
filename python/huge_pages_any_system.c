/* Systems without a way asked for here: memory as it comes. */
#include "huge_pages.h"

void price_advise_huge_pages(void *start, size_t size) {
  (void)start;
  (void)size;
}
