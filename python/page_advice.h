/* What the module tells the system of the pages of its replies' memory.
 * Memory about to be written whole is asked to be backed by huge pages where
 * the system has them: a 100 MiB reply written into fresh memory otherwise
 * takes a page fault every 4 KiB, which costs more than the replies. Memory
 * already copied is given back as the copy goes, so that replies held twice
 * for a moment do not hold twice their memory. */
#ifndef PRICE_PAGE_ADVICE_H
#define PRICE_PAGE_ADVICE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The whole huge pages inside [start, start + size); nothing where the system
 * has none, or refuses. */
void price_advise_huge_pages(void *start, size_t size);

/* The whole pages inside [start, start + size), whose contents are no longer
 * needed, given back to the system (they read as zeros if touched again);
 * nothing where the system cannot. */
void price_give_back_pages(void *start, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* PRICE_PAGE_ADVICE_H */
