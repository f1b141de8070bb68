// The regex library's heap: size classes of powers of two, each with a list of freed blocks,
// carved from chunks that live as long as the process. Each block carries a 16-byte head naming
// its class; blocks above the largest class come from the C library with a head that says so.
//
// Why not the C library's heap: a back-reference search makes several allocations per start
// position tried, and under Wine every one of them goes through msvcrt and ntdll's heap, which
// took two thirds of such a search's time. A list pop under a spin lock costs a few
// instructions. The memory kept is the most the library ever held at once per class.
#include "RegexHeap.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gnu_regex.h>  // VX_REGEX_OWN_HEAP: whether the build pointed the library here

#if !VX_REGEX_OWN_HEAP
#define VX_REGEX_HEAP_PASS_THROUGH 1
#elif defined(__SANITIZE_ADDRESS__)
#define VX_REGEX_HEAP_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_REGEX_HEAP_PASS_THROUGH 1
#endif
#endif

#ifdef VX_REGEX_HEAP_PASS_THROUGH
// The C library's regex (glibc's, where gnulib builds none) frees with the C library's heap; and
// under the address sanitizer that heap is the sanitizer's, which must see every block.
extern "C" {
void* VxRegexMalloc(size_t size) { return std::malloc(size ? size : 1); }
void* VxRegexCalloc(size_t count, size_t size) { return std::calloc(count ? count : 1, size ? size : 1); }
void* VxRegexRealloc(void* block, size_t size) { return std::realloc(block, size ? size : 1); }
void VxRegexFree(void* block) {
  int saved = errno;
  std::free(block);
  errno = saved;
}
}
#else

namespace {

constexpr unsigned kMinShift = 5;    // 32-byte blocks, head included
constexpr unsigned kMaxShift = 20;   // 1 MB blocks; larger ones go to the C library
constexpr unsigned kLarge = 0xFFFF;
constexpr size_t kHead = 16;
constexpr size_t kChunk = size_t(4) << 20;
constexpr uint32_t kMagic = 0x5652484Bu;  // a check that a block given back is one of ours

struct alignas(16) Head {
  uint32_t cls;
  uint32_t magic;
  Head* next;  // while the block is free
};
static_assert(sizeof(Head) == kHead, "the head keeps blocks 16-byte aligned");

struct Heap {
  std::atomic_flag lock = ATOMIC_FLAG_INIT;
  Head* free[kMaxShift + 1] = {};
  char* carve = nullptr;  // the rest of the current chunk
  size_t left = 0;
};
Heap g_heap;

// The lock is held for a few instructions. A thread that finds it taken gives the processor
// away, so that on one processor it never spins against a holder that is not running.
struct Hold {
  Hold() {
    while (g_heap.lock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~Hold() { g_heap.lock.clear(std::memory_order_release); }
};

unsigned ClassOf(size_t size) {
  size_t need = size + kHead;
  unsigned shift = kMinShift;
  while ((size_t(1) << shift) < need) ++shift;
  return shift;
}

void* Take(size_t size) {
  if (size == 0) size = 1;
  if (size > (size_t(1) << kMaxShift) - kHead) {
    if (size > SIZE_MAX - kHead) {
      errno = ENOMEM;
      return nullptr;
    }
    auto* head = static_cast<Head*>(std::malloc(size + kHead));
    if (!head) {
      errno = ENOMEM;
      return nullptr;
    }
    head->cls = kLarge;
    head->magic = kMagic;
    return head + 1;
  }
  unsigned cls = ClassOf(size);
  size_t bytes = size_t(1) << cls;
  Head* head;
  {
    Hold hold;
    head = g_heap.free[cls];
    if (head) {
      g_heap.free[cls] = head->next;
    } else {
      if (g_heap.left < bytes) {
        // The chunk's rest is too small for this class: it is left unused (at most one block
        // of the largest class per chunk).
        char* chunk = static_cast<char*>(std::malloc(kChunk));
        if (!chunk) {
          errno = ENOMEM;
          return nullptr;
        }
        g_heap.carve = chunk + (reinterpret_cast<uintptr_t>(chunk) & 15 ? 16 - (reinterpret_cast<uintptr_t>(chunk) & 15) : 0);
        g_heap.left = kChunk - size_t(g_heap.carve - chunk);
      }
      head = reinterpret_cast<Head*>(g_heap.carve);
      g_heap.carve += bytes;
      g_heap.left -= bytes;
    }
  }
  head->cls = cls;
  head->magic = kMagic;
  return head + 1;
}

Head* HeadOf(void* block) {
  Head* head = static_cast<Head*>(block) - 1;
  if (head->magic != kMagic) std::abort();  // not a block of this heap: a fault on our side
  return head;
}

size_t Capacity(const Head* head) { return (size_t(1) << head->cls) - kHead; }

}  // namespace

extern "C" {

void* VxRegexMalloc(size_t size) { return Take(size); }

void* VxRegexCalloc(size_t count, size_t size) {
  if (size && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return nullptr;
  }
  void* block = Take(count * size);
  if (block) std::memset(block, 0, count * size);
  return block;
}

void VxRegexFree(void* block) {
  if (!block) return;
  Head* head = HeadOf(block);
  if (head->cls == kLarge) {
    int saved = errno;
    head->magic = 0;
    std::free(head);
    errno = saved;
    return;
  }
  Hold hold;
  head->next = g_heap.free[head->cls];
  g_heap.free[head->cls] = head;
}

void* VxRegexRealloc(void* block, size_t size) {
  if (!block) return Take(size);
  Head* head = HeadOf(block);
  size_t have = head->cls == kLarge ? 0 : Capacity(head);
  if (size && size <= have) return block;
  if (head->cls == kLarge && size > (size_t(1) << kMaxShift) - kHead && size <= SIZE_MAX - kHead) {
    auto* grown = static_cast<Head*>(std::realloc(head, size + kHead));
    if (!grown) {
      errno = ENOMEM;
      return nullptr;
    }
    return grown + 1;
  }
  void* moved = Take(size);
  if (!moved) return nullptr;
  // A large block's old size is not kept: it is at least the largest class, and a large block
  // only moves here to shrink into a class, so the new size is what there is to copy.
  std::memcpy(moved, block, have ? (size < have ? size : have) : size);
  VxRegexFree(block);
  return moved;
}
}

#endif
