// The regex library's heap: blocks of every class and past the largest, reused blocks, growth
// and shrinking that keep the bytes, zeroed reuse, and two threads at once.
#include "RegexHeap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

void Fill(void* block, size_t size, unsigned seed) {
  auto* p = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(seed + i * 7);
}

bool Holds(const void* block, size_t size, unsigned seed) {
  auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; ++i)
    if (p[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  return true;
}

}  // namespace

TEST(RegexHeap, BlocksOfEverySizeAreAlignedAndKeepTheirBytes) {
  // Class edges (a block's head takes 16 bytes of its class), the largest class and past it.
  const size_t sizes[] = {0, 1, 15, 16, 17, 48, 49, 1000, 4080, 4081, (1u << 20) - 16, (1u << 20) - 15, 3u << 20};
  std::vector<void*> blocks;
  unsigned seed = 1;
  for (size_t size : sizes) {
    void* block = VxRegexMalloc(size);
    ASSERT_NE(nullptr, block) << size;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16) << size;
    Fill(block, size, seed++);
    blocks.push_back(block);
  }
  seed = 1;
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_TRUE(Holds(blocks[i], sizes[i], seed++)) << sizes[i];
  for (void* block : blocks) VxRegexFree(block);
  VxRegexFree(nullptr);
}

TEST(RegexHeap, ReallocKeepsTheBytesAcrossClassesAndPastTheLargest) {
  struct Case {
    size_t from, to;
    bool same;  // the block stays where it is
  } cases[] = {
      {10, 12, true},               // inside the class
      {10, 100, false},             // to a larger class
      {3000, 20, true},             // to a smaller size: the block has room
      {100, 2u << 20, false},       // into the C library's blocks
      {2u << 20, 5u << 20, false},  // grown there
      {5u << 20, 200, false},       // and back into a class
      {64, 0, false},               // a size of nothing still gives a block
  };
  for (const Case& c : cases) {
    void* block = VxRegexMalloc(c.from);
    ASSERT_NE(nullptr, block);
    Fill(block, c.from, 3);
    void* moved = VxRegexRealloc(block, c.to);
    ASSERT_NE(nullptr, moved) << c.from << " -> " << c.to;
    EXPECT_TRUE(Holds(moved, c.from < c.to ? c.from : c.to, 3)) << c.from << " -> " << c.to;
    if (c.same) {
      EXPECT_EQ(block, moved) << c.from << " -> " << c.to;
    }
    VxRegexFree(moved);
  }
  void* fresh = VxRegexRealloc(nullptr, 40);
  ASSERT_NE(nullptr, fresh);
  VxRegexFree(fresh);
}

TEST(RegexHeap, CallocZeroesAReusedBlockAndRefusesAnOverflow) {
  void* dirty = VxRegexMalloc(200);
  std::memset(dirty, 0xAB, 200);
  VxRegexFree(dirty);
  auto* clean = static_cast<unsigned char*>(VxRegexCalloc(25, 8));
  ASSERT_NE(nullptr, clean);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(0, clean[i]) << i;
  VxRegexFree(clean);

  errno = 0;
  EXPECT_EQ(nullptr, VxRegexCalloc(SIZE_MAX / 4, 8));
  EXPECT_EQ(ENOMEM, errno);
}

TEST(RegexHeap, TwoThreadsShareItWithoutLosingABlock) {
  // Each thread keeps a window of live blocks of mixed classes and checks every one before it
  // frees it: a block handed out twice would have been overwritten by the other thread.
  auto work = [](unsigned seed) {
    std::vector<std::pair<void*, size_t>> live;
    bool ok = true;
    for (int i = 0; i < 20000; ++i) {
      size_t size = (i * 37 + seed * 11) % 700;
      void* block = VxRegexMalloc(size);
      if (!block) return false;
      Fill(block, size, seed + i);
      live.emplace_back(block, size);
      if (live.size() > 64) {
        auto [old, oldSize] = live.front();
        ok = ok && Holds(old, oldSize, seed + i - 64);
        VxRegexFree(old);
        live.erase(live.begin());
      }
    }
    for (size_t k = 0; k < live.size(); ++k) VxRegexFree(live[k].first);
    return ok;
  };
  bool a = false, b = false;
  std::thread first([&] { a = work(1); });
  std::thread second([&] { b = work(1000); });
  first.join();
  second.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
}
