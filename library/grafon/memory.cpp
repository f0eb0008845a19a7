/*
 * Wraps the C heap: both release functions end in the same free, and a request for zero bytes is
 * raised to one.
 */
#include "grafon/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

void* mem_alloc(unsigned int n) {
    void* p = std::calloc(n ? n : 1, 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void mem_free(void* block) { std::free(block); }

void KeepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

void mem_delete(void* block) { std::free(block); }

void* mem_realloc(void* block, unsigned long n) { return std::realloc(block, n ? n : 1); }
