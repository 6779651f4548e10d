/* Systems without a way asked for here: memory from malloc, copied. */
#include "system_pages.h"

/* A page size of zero makes price_reply_room_take use malloc and leave pages NULL, so rooms grow
   by realloc, are handed over by copy_replies, and never reach the remainder by page size. */
size_t price_page_size(void) { return 0; }

void *price_map_pages(size_t size) {
  (void)size;
  return NULL;
}

void *price_resize_pages(void *pages, size_t size, size_t new_size) {
  (void)pages;
  (void)size;
  (void)new_size;
  return NULL;
}

void price_unmap_pages(void *pages, size_t size) {
  (void)pages;
  (void)size;
}

void price_advise_huge_pages(void *start, size_t size) {
  (void)start;
  (void)size;
}

void price_give_back_pages(void *start, size_t size) {
  (void)start;
  (void)size;
}

price_page_move price_move_pages(void *to, void *from, size_t size) {
  (void)to;
  (void)from;
  (void)size;
  /* Nothing was touched, so move_replies copies the body itself. */
  return PRICE_PAGES_NOT_MOVED;
}
