// Memory services of the host platform: the allocator behind the library's pools and one
// flat-pattern buffer. Every block carries a small header (magic word and size) and is
// registered while it lives, so that a pointer can be checked without reading memory the
// allocator does not own.
#pragma once

#include <cstddef>

// A block of at least `size` bytes (a zero size still gives a distinct block), aligned for any
// type, or null when memory runs out. It lives until SM_free.
void *SM_alloc_persistent(std::size_t size);

// `count` elements of `size` bytes, zero-filled; null when memory runs out or count * size
// does not fit in a size_t.
void *SM_calloc(std::size_t count, std::size_t size);

// Resizes a block of this allocator, keeping its first min(old, new) bytes. A null pointer
// allocates; a zero size frees the block and gives null. A pointer that is not a live block of
// this allocator is left alone and gives null; so does a failed resize (the old block stays).
void *SM_realloc(void *p, std::size_t size);

// Releases a block. Null, a pointer that is not the start of a live block, and a second release
// of the same block are ignored.
void SM_free(void *p);

// 1 when p points into a live block of this allocator (its first byte or any later byte of the
// block) and the block's header is intact; 0 otherwise, null included.
int SM_validate(const void *p);
