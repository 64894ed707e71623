/*
 * Places values in a hash table by linear probing, and turns ids given in order of first sight
 * into ranks in sorted order. Id, in the header, calls Grow once more than half the slots are
 * taken. RankAcross feeds the values of several tables through one shared table, ranks that with
 * Ranks, and maps each table's ids to the result.
 */
#include "engine/src/distinct_values.h"

#include <algorithm>

namespace tarvik {

// The slot count starts at 256 and only doubles, so size - 1 stays a valid mask. The values are
// already distinct, so the stored hashes suffice to place them: hash 300 moves from home slot 44
// of 256 to slot 300 of 512.
void DistinctValues::Grow() {
  std::vector<uint32_t> bigger(slots_.size() * 2, 0);
  const size_t mask = bigger.size() - 1;
  for (size_t id = 0; id < hashes_.size(); ++id) {
    size_t s = hashes_[id] & mask;
    while (bigger[s] != 0) s = (s + 1) & mask;
    bigger[s] = static_cast<uint32_t>(id + 1);
  }
  slots_.swap(bigger);
}

std::vector<uint32_t> DistinctValues::Ranks(bool descending) const {
  const size_t n = size();
  std::vector<uint32_t> order(n);
  for (size_t id = 0; id < n; ++id) order[id] = static_cast<uint32_t>(id);
  auto trimmed = [&](uint32_t id, size_t* len) {
    const char* v = value(id);
    size_t m = width_;
    while (m > 0 && v[m - 1] == ' ') --m;
    *len = m;
    return v;
  };
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    size_t an, bn;
    const char* x = trimmed(a, &an);
    const char* y = trimmed(b, &bn);
    int c = std::memcmp(x, y, std::min(an, bn));
    if (c == 0) c = an < bn ? -1 : (an > bn ? 1 : 0);
    return descending ? c > 0 : c < 0;
  });
  std::vector<uint32_t> rank(n);
  // Inverts the sort: values c, a, b with ids 0, 1, 2 give order 1, 2, 0 and so rank 2, 0, 1.
  for (size_t r = 0; r < n; ++r) rank[order[r]] = static_cast<uint32_t>(r);
  return rank;
}

bool RankAcross(std::vector<DistinctValues>* tables, size_t limit, bool descending,
                std::vector<std::vector<uint32_t>>* rank) {
  const size_t width = tables->empty() ? 0 : tables->front().width();
  DistinctValues all(width);
  rank->assign(tables->size(), {});
  bool fits = true;
  for (size_t k = 0; k < tables->size() && fits; ++k) {
    const DistinctValues& d = (*tables)[k];
    // Holds ids of the shared table at first; the last loop overwrites them with ranks, which are
    // known only once every value is in.
    std::vector<uint32_t>& to_all = (*rank)[k];
    to_all.resize(d.size());
    for (uint32_t id = 0; id < d.size(); ++id) {
      const long g = all.Id(d.value(id), d.hash(id), limit);
      if (g < 0) {
        fits = false;
        break;
      }
      to_all[id] = static_cast<uint32_t>(g);
    }
  }
  tables->clear();
  if (!fits) return false;
  const std::vector<uint32_t> ranks = all.Ranks(descending);
  for (std::vector<uint32_t>& to_all : *rank) {
    for (uint32_t& g : to_all) g = ranks[g];
  }
  return true;
}

}  // namespace tarvik
