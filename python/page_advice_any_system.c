/* Systems without a way asked for here: memory as it comes. */
#include "page_advice.h"

void price_advise_huge_pages(void *start, size_t size) {
  (void)start;
  (void)size;
}

void price_give_back_pages(void *start, size_t size) {
  (void)start;
  (void)size;
}
