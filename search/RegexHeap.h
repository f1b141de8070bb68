// The GNU regex library's own heap. The library allocates and frees a handful of small blocks
// for every start position it tries (match contexts, state logs, node sets, back-reference
// entries); the build points its malloc, calloc, realloc and free at these functions, which keep
// freed blocks in size classes for the next search instead of giving them back to the C
// library's heap each time.
//
// A block from here must go back here: the buffers our side hands the library to own (fastmap,
// translate table) come from VxRegexMalloc, and the registers the library fills are freed with
// VxRegexFree.
#pragma once
#include <cstddef>

extern "C" {
void* VxRegexMalloc(size_t size);
void* VxRegexCalloc(size_t count, size_t size);
void* VxRegexRealloc(void* block, size_t size);
void VxRegexFree(void* block);
}
