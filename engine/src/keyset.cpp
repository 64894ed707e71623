#include "engine/src/keyset.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tarvik {

#ifdef MADV_HUGEPAGE
namespace {

// A huge page, and the size from which a block is laid out for them: below it the edges
// that no huge page covers would be most of the block.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = size_t{8} << 20;

}  // namespace
#endif

Block::~Block() { ::operator delete(base_); }

void Block::Reset(size_t bytes, bool huge) {
  void* base = nullptr;
  void* data = nullptr;
#ifdef MADV_HUGEPAGE
  if (huge && bytes >= kHugeFrom) {
    // Room to start on a boundary: the pages before it are never touched.
    base = ::operator new(bytes + kHugePage);
    const uintptr_t at = reinterpret_cast<uintptr_t>(base);
    data = reinterpret_cast<void*>((at + kHugePage - 1) & ~uintptr_t{kHugePage - 1});
    // Advice only: a system that does not take it gives small pages, the same memory.
    const uintptr_t end = (at + bytes + kHugePage) & ~uintptr_t{4095};
    madvise(data, end - reinterpret_cast<uintptr_t>(data), MADV_HUGEPAGE);
  }
#else
  (void)huge;
#endif
  if (base == nullptr && bytes != 0) base = data = ::operator new(bytes);
  ::operator delete(base_);
  base_ = base;
  data_ = data;
  size_ = bytes;
}

void Block::Swap(Block& other) {
  std::swap(base_, other.base_);
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
}

void Keyset::Resize(size_t capacity_bytes, bool huge) {
  Block block;
  block.Reset(capacity_bytes, huge);
  uint32_t* p = static_cast<uint32_t*>(block.get());
  const size_t keep = size_ * sizeof(uint32_t) < capacity_bytes ? size_ : capacity_bytes / 4;
  if (keep != 0) std::memcpy(p, rows_, keep * sizeof(uint32_t));
  block_.Swap(block);
  rows_ = p;
  capacity_ = capacity_bytes / sizeof(uint32_t);
}

void Keyset::Clear() {
  // Resize leaves size_ alone, so it has to be zeroed here.
  size_ = 0;
  Resize(0);
}

void Keyset::Swap(Keyset& other) {
  block_.Swap(other.block_);
  std::swap(rows_, other.rows_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
}

void Keyset::PushBack(uint32_t row) {
  // Grows by half from 1024 rows, to 1536 and then 2304.
  if (size_ == capacity_)
    Resize((capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2) * sizeof(uint32_t));
  rows_[size_++] = row;
}

void Keyset::Reserve(size_t rows, bool huge) {
  if (rows > capacity_) Resize(rows * sizeof(uint32_t), huge);
}

// rows must not point into this keyset, because Resize frees the old block before the copy.
void Keyset::Append(const uint32_t* rows, size_t n) {
  if (n == 0) return;
  if (size_ + n > capacity_) {
    size_t grown = capacity_ + capacity_ / 2;
    Resize((size_ + n > grown ? size_ + n : grown) * sizeof(uint32_t));
  }
  std::memcpy(rows_ + size_, rows, n * sizeof(uint32_t));
  size_ += n;
}

void Keyset::Erase(size_t i) {
  // i must be below size(), or the unsigned count wraps round.
  std::memmove(rows_ + i, rows_ + i + 1, (size_ - i - 1) * sizeof(uint32_t));
  --size_;
}

void Keyset::ShrinkToFit() {
  if (capacity_ == size_) return;
  try {
    Resize(size_ * sizeof(uint32_t));
  } catch (const std::bad_alloc&) {
    // The rows stay where they are, in the bigger block.
  }
}

}  // namespace tarvik
