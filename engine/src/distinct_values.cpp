#include "engine/src/distinct_values.h"

#include <algorithm>
#include <new>

namespace tarvik {

void DistinctValues::Reset(size_t width, size_t capacity) {
  capacity = std::min(std::max<size_t>(capacity, 1), kMaxCapacity);
  // At most half the slots in use, so that a probe ends soon.
  size_t slots = 256;
  while (slots < 2 * capacity) slots *= 2;
  // Until it has its room, the table is full: a failure below leaves it so.
  full_.store(true, std::memory_order_relaxed);
  capacity_ = 0;
  if (slot_room_ < slots) {
    slots_.reset();
    slot_room_ = 0;
    slots_.reset(new std::atomic<uint32_t>[slots]);
    slot_room_ = slots;
  }
  if (value_room_ < capacity * width) {
    values_.reset();
    value_room_ = 0;
    values_.reset(new char[capacity * width]);
    value_room_ = capacity * width;
  }
  for (size_t s = 0; s < slots; ++s) slots_[s].store(0, std::memory_order_relaxed);
  width_ = width;
  capacity_ = capacity;
  mask_ = slots - 1;
  next_.store(0, std::memory_order_relaxed);
  full_.store(false, std::memory_order_relaxed);
}

void DistinctValues::Release() {
  slots_.reset();
  values_.reset();
  slot_room_ = value_room_ = 0;
  capacity_ = 0;
  mask_ = 0;
  next_.store(0, std::memory_order_relaxed);
  full_.store(true, std::memory_order_relaxed);
}

}  // namespace tarvik
