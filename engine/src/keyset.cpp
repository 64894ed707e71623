#include "engine/src/keyset.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tarvik {

Keyset::~Keyset() { std::free(rows_); }

void Keyset::Resize(size_t capacity_bytes) {
  if (capacity_bytes == 0) {
    std::free(rows_);
    rows_ = nullptr;
    capacity_ = 0;
    return;
  }
  void* p = std::realloc(rows_, capacity_bytes);
  if (p == nullptr) throw std::bad_alloc();
  rows_ = static_cast<uint32_t*>(p);
  capacity_ = capacity_bytes / sizeof(uint32_t);
}

void Keyset::Clear() {
  size_ = 0;
  Resize(0);
}

void Keyset::PushBack(uint32_t row) {
  if (size_ == capacity_)
    Resize((capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2) * sizeof(uint32_t));
  rows_[size_++] = row;
}

void Keyset::Erase(size_t i) {
  std::memmove(rows_ + i, rows_ + i + 1, (size_ - i - 1) * sizeof(uint32_t));
  --size_;
}

void Keyset::ShrinkToFit() { Resize(size_ * sizeof(uint32_t)); }

uint64_t* Keyset::Widen() {
  if (size_ == 0) return nullptr;
  Resize(size_ * sizeof(uint64_t));
  unsigned char* b = reinterpret_cast<unsigned char*>(rows_);
  // From the back, so that no row is overwritten before it is read.
  for (size_t i = size_; i-- > 0;) {
    uint32_t r;
    std::memcpy(&r, b + 4 * i, 4);
    uint64_t w = r;
    std::memcpy(b + 8 * i, &w, 8);
  }
  return reinterpret_cast<uint64_t*>(rows_);
}

void Keyset::Narrow(uint64_t* wide, uint32_t row_mask_bits) {
  if (size_ == 0) return;
  const uint64_t mask = row_mask_bits >= 64 ? ~uint64_t{0} : ((uint64_t{1} << row_mask_bits) - 1);
  unsigned char* b = reinterpret_cast<unsigned char*>(wide);
  for (size_t i = 0; i < size_; ++i) {
    uint64_t w;
    std::memcpy(&w, b + 8 * i, 8);
    uint32_t r = static_cast<uint32_t>(w & mask);
    std::memcpy(b + 4 * i, &r, 4);
  }
  Resize(size_ * sizeof(uint32_t));
}

}  // namespace tarvik
