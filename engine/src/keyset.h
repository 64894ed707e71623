// The rows of a result set: record numbers, 4 bytes each, in one block. A
// query fills a block with room for every record and trims it when the rows
// use less than half of it. The block comes from operator
// new, so that a failing allocation shows as std::bad_alloc like anywhere
// else.
//
// A Block is such memory for any big array of a query (the keyset's rows,
// the sort's words).

#ifndef TARVIK_ENGINE_SRC_KEYSET_H_
#define TARVIK_ENGINE_SRC_KEYSET_H_

#include <cstddef>
#include <cstdint>

namespace tarvik {

// A block of memory from operator new. A huge one of many megabytes starts
// on a boundary of the system's huge pages and asks to be backed by them
// where the system gives them on request (Linux, transparent huge pages in
// their madvise mode): its first touch then takes a page fault every 2 MB
// rather than every 4 KB. On a virtual machine, where a fault costs
// microseconds, the first touch of 80 MB took 4 ms so against 170 ms in small
// pages. A block whose every page is touched at once gains; one that is
// touched here and there would be made present whole.
class Block {
 public:
  Block() = default;
  ~Block();
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // A new block of at least bytes (0: none) in place of this one, which goes
  // only once the new one is had: bad_alloc leaves it as it was.
  void Reset(size_t bytes, bool huge = false);
  void Swap(Block& other);
  void* get() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* base_ = nullptr;  // what operator new gave
  void* data_ = nullptr;  // where the block starts, inside it
  size_t size_ = 0;
};

class Keyset {
 public:
  Keyset() = default;
  Keyset(const Keyset&) = delete;
  Keyset& operator=(const Keyset&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint32_t operator[](size_t i) const { return rows_[i]; }
  uint32_t* data() { return rows_; }
  size_t capacity() const { return capacity_; }
  size_t bytes() const { return capacity_ * sizeof(uint32_t); }
  // Takes the first n entries of the block (n at most capacity()) as the
  // rows, for a caller that wrote them through data().
  void SetSize(size_t n) { size_ = n; }

  void Clear();
  void Swap(Keyset& other);
  // These throw std::bad_alloc when memory runs out, leaving the keyset as
  // it was.
  void PushBack(uint32_t row);
  void Append(const uint32_t* rows, size_t n);
  // huge: a new block is a huge one (Block), for rows that will fill it.
  void Reserve(size_t rows, bool huge = false);
  void Erase(size_t i);
  // Trims the block to the rows; keeps the bigger block when no smaller one
  // can be had. Never throws.
  void ShrinkToFit();

 private:
  // Moves the rows into a block of capacity_bytes (bad_alloc leaves them).
  void Resize(size_t capacity_bytes, bool huge = false);

  Block block_;
  uint32_t* rows_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;  // in rows of 4 bytes
};

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_KEYSET_H_
