/* Memory about to be written whole, asked to be backed by huge pages where
 * the system has them: a 100 MiB reply written into fresh memory otherwise
 * takes a page fault every 4 KiB, which costs more than the replies. */
#ifndef PRICE_HUGE_PAGES_H
#define PRICE_HUGE_PAGES_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The whole huge pages inside [start, start + size); nothing where the system
 * has none, or refuses. */
void price_advise_huge_pages(void *start, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* PRICE_HUGE_PAGES_H */
