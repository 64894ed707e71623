/*
 * Holds row numbers in one raw block that the keyset owns. Growing, trimming and clearing go
 * through Resize, which allocates before it frees the old block, so a bad_alloc leaves the rows,
 * size and capacity as they were.
 */
#include "engine/src/keyset.h"

#include <cstring>
#include <new>
#include <utility>

namespace tarvik {

Keyset::~Keyset() { ::operator delete(rows_); }

void Keyset::Resize(size_t capacity_bytes) {
  uint32_t* p = nullptr;
  if (capacity_bytes != 0) {
    p = static_cast<uint32_t*>(::operator new(capacity_bytes));
    const size_t keep = size_ * sizeof(uint32_t) < capacity_bytes ? size_ : capacity_bytes / 4;
    if (keep != 0) std::memcpy(p, rows_, keep * sizeof(uint32_t));
  }
  ::operator delete(rows_);
  rows_ = p;
  capacity_ = capacity_bytes / sizeof(uint32_t);
}

void Keyset::Clear() {
  // Resize leaves size_ alone, so it has to be zeroed here.
  size_ = 0;
  Resize(0);
}

void Keyset::Swap(Keyset& other) {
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

void Keyset::Reserve(size_t rows) {
  if (rows > capacity_) Resize(rows * sizeof(uint32_t));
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
