#pragma once
// Library memory: blocks handed across the library boundary (SearchObj result
// arrays, parameter blocks of pens, owner words of series hooks).

namespace grafon {}

// A zero-filled block of n bytes. Throws std::bad_alloc when the heap is out.
void* mem_alloc(unsigned int n);
// Frees a block from mem_alloc (or a routine that says so); null is ignored.
void mem_free(void* block);
// Frees a pointer array the library allocated (SearchObj results); null is ignored.
void mem_delete(void* block);
// Asks the C library to keep freed blocks of up to 32 MiB (and up to 128 MiB
// free at the top of its heap) for the next allocations instead of
// returning them to the system: a window's pictures and a record's curves
// are made and freed again and again, and memory fresh from the system is
// cleared page by page on first touch, which costs more than the work done
// in it. Called once, early, by the program.
void KeepFreedMemory();
// Resizes a block from mem_alloc to n bytes, keeping its contents (new bytes
// are not cleared). Null when the heap is out; the block is then unchanged.
void* mem_realloc(void* block, unsigned long n);
