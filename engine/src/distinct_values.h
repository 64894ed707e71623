// The distinct values of one fixed-width field among some rows, by open addressing over the
// stored bytes: equal values have equal bytes, since a field's padding is blanks. Each value gets
// an id, 0, 1, ... in the order first seen. The values lie back to back in memory of their own,
// so that comparing with them does not reach across the file. Used to sort a field of few
// distinct values by their rank (sort.cpp).
//
// Memory: width + 4 bytes a value, and 8 to 16 bytes a value of slots (at least 1 KB). A failure
// to grow throws std::bad_alloc and leaves the table as it was.

#ifndef TARVIK_ENGINE_SRC_DISTINCT_VALUES_H_
#define TARVIK_ENGINE_SRC_DISTINCT_VALUES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarvik {

class DistinctValues {
 public:
  explicit DistinctValues(size_t width) : width_(width) {}

  // The hash Id expects of the n bytes at p.
  static uint32_t Hash(const char* p, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t v;
      std::memcpy(&v, p + i, 8);
      h = (h ^ v) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(h ^ (h >> 29));
  }

  // The id of the width bytes at p, whose Hash is h, added if new; -1, adding nothing, when
  // adding would make more than limit values.
  long Id(const char* p, uint32_t h, size_t limit) {
    const size_t mask = slots_.size() - 1;
    size_t s = h & mask;
    while (true) {
      if (slots_[s] == 0) {
        if (hashes_.size() >= limit) return -1;
        const uint32_t id = static_cast<uint32_t>(hashes_.size());
        hashes_.push_back(h);
        values_.append(p, width_);
        slots_[s] = id + 1;
        if (2 * hashes_.size() > slots_.size()) Grow();
        return id;
      }
      const uint32_t id = slots_[s] - 1;
      if (hashes_[id] == h && std::memcmp(&values_[id * width_], p, width_) == 0) return id;
      s = (s + 1) & mask;
    }
  }

  size_t size() const { return hashes_.size(); }
  size_t width() const { return width_; }
  const char* value(uint32_t id) const { return &values_[id * width_]; }
  uint32_t hash(uint32_t id) const { return hashes_[id]; }

  // The rank of each id's value among all of them, by id: in byte order of the values without
  // their trailing blanks, a shorter value first on a common prefix (so an all-blank value, a
  // Null, is first), or the reverse when descending. No two values rank alike.
  std::vector<uint32_t> Ranks(bool descending) const;

 private:
  void Grow();

  size_t width_;
  std::vector<uint32_t> slots_ = std::vector<uint32_t>(256, 0);  // an id + 1, or 0: free
  std::vector<uint32_t> hashes_;                                 // by id
  std::string values_;                                           // by id, width_ bytes each
};

// The values of several tables (the shares of one pass) as one: (*rank)[k][id] is the rank
// (DistinctValues::Ranks) of table k's value id among the values of all the tables. False when
// they hold more than limit distinct values together. The tables are emptied either way, to
// free their memory.
bool RankAcross(std::vector<DistinctValues>* tables, size_t limit, bool descending,
                std::vector<std::vector<uint32_t>>* rank);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_DISTINCT_VALUES_H_
