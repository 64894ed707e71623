// gencity: writes a realistic city directory table (phones.dbf) of N rows
// and an empty favourites table (users.dbf) into a folder.
//
//   gencity --rows N [--seed S] --out DIR [--force]
//
// The same seed gives the same bytes on every machine. Telephone and name
// are stored scrambled, as the program keeps them. An existing table is kept
// (and said so) unless --force is given; a replaced table is written beside
// it first and renamed over it, so a failed run leaves the old one.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "data/record/record.h"
#include "engine/dbf_format.h"
#include "tools/gencity/names.h"

namespace {

// Written as themselves; the build stores them in Windows-1251.
namespace texts {
constexpr char kKo[] = "КО";        // a surname ending that has no feminine form
constexpr char kFeminine[] = "А";   // appended to the other surnames for a woman
constexpr char kLetterA[] = "А";    // house 12А
constexpr char kLetterB[] = "Б";    // house 12Б
constexpr char kBlock[] = "К";      // house 12К2: a block
}  // namespace texts

// splitmix64: tiny, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

 private:
  uint64_t state_;
};

struct Field {
  const char* name;
  uint32_t width;
};
const Field kCityFields[] = {
    {"PHONES", 8}, {"USERS", 14}, {"STREET", 30}, {"HOUSE", 7}, {"ROOM", 6}};

std::vector<tarvik::FieldDesc> Descs(bool with_info) {
  std::vector<tarvik::FieldDesc> out;
  for (const Field& f : kCityFields) {
    tarvik::FieldDesc d;
    d.name = f.name;
    d.length = f.width;
    out.push_back(d);
  }
  if (with_info) {
    tarvik::FieldDesc d;
    d.name = "INFO";
    d.length = 254;
    out.push_back(d);
  }
  return out;
}

std::string Name(Random* rng) {
  std::string surname =
      gencity::kSurnames[rng->Below(static_cast<uint32_t>(gencity::kSurnameCount))];
  const size_t initials = std::strlen(gencity::kInitials);
  bool female = rng->Below(2) == 1;
  // The -КО names do not change.
  if (female && surname.size() > 2 && surname.compare(surname.size() - 2, 2, texts::kKo) != 0) {
    surname += texts::kFeminine;
  }
  std::string i1(1, gencity::kInitials[rng->Below(static_cast<uint32_t>(initials))]);
  std::string i2(1, gencity::kInitials[rng->Below(static_cast<uint32_t>(initials))]);
  std::string name = surname + " " + i1 + "." + i2 + ".";
  if (name.size() > 14) name = surname + " " + i1 + ".";
  if (name.size() > 14) name = surname.substr(0, 14 - 3) + " " + i1 + ".";
  return name;
}

std::string Phone(Random* rng) {
  // Six-digit numbers of the old exchanges and seven-digit ones of the new.
  bool seven = rng->Below(3) == 0;
  std::string p(1, static_cast<char>('2' + rng->Below(7)));
  for (int i = seven ? 6 : 5; i > 0; --i) p += static_cast<char>('0' + rng->Below(10));
  return p;
}

std::string House(Random* rng) {
  std::string h = std::to_string(1 + rng->Below(rng->Below(4) == 0 ? 150 : 40));
  uint32_t kind = rng->Below(20);
  if (kind == 0) h += texts::kLetterA;
  if (kind == 1) h += texts::kLetterB;
  if (kind == 2) h += "/" + std::to_string(1 + rng->Below(5));
  if (kind == 3) h += texts::kBlock + std::to_string(1 + rng->Below(3));
  return h;
}

std::string Room(Random* rng) {
  if (rng->Below(8) == 0) return "";  // a house of its own
  return std::to_string(1 + rng->Below(rng->Below(5) == 0 ? 300 : 80));
}

// Writes value into the field of the record at row, cut to the field's width.
void Put(char* row, const tarvik::FieldDesc& field, const std::string& value) {
  std::memcpy(row + field.offset, value.data(),
              value.size() < field.length ? value.size() : field.length);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Writes header, rows and end mark to path.tmp, then renames it over path.
bool WriteTable(const std::string& path, bool with_info, uint64_t rows, uint64_t seed) {
  std::vector<tarvik::FieldDesc> fields = Descs(with_info);
  std::string header = tarvik::EncodeHeader(&fields, static_cast<uint32_t>(rows), 2007, 3, 22);
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "gencity: cannot create %s: %s\n", tmp.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  Random rng(seed);
  const size_t reclen = fields.back().offset + fields.back().length;
  std::string block;
  const uint64_t kBatch = 65536;
  for (uint64_t done = 0; ok && done < rows;) {
    uint64_t n = rows - done < kBatch ? rows - done : kBatch;
    block.assign(n * reclen, ' ');
    for (uint64_t i = 0; i < n; ++i) {
      char* row = &block[i * reclen];
      std::string phone = Phone(&rng), name = Name(&rng);
      ScrambleField(phone);
      ScrambleField(name);
      Put(row, fields[0], phone);
      Put(row, fields[1], name);
      Put(row, fields[2],
          gencity::kStreets[rng.Below(static_cast<uint32_t>(gencity::kStreetCount))]);
      Put(row, fields[3], House(&rng));
      Put(row, fields[4], Room(&rng));
    }
    ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
    done += n;
  }
  ok = ok && std::fputc(tarvik::kEndOfFile, f) != EOF;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "gencity: cannot write %s: %s\n", tmp.c_str(), std::strerror(errno));
    std::remove(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "gencity: cannot rename %s to %s: %s\n", tmp.c_str(), path.c_str(),
                 std::strerror(errno));
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: gencity --rows N [--seed S] --out DIR [--force]\n");
  return 2;
}

bool ParseNumber(const char* text, uint64_t max, uint64_t* value) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || v > max) return false;
  *value = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t rows = 0, seed = 2007;
  bool have_rows = false, force = false;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rows" && i + 1 < argc) {
      // The header's record count is 32 bits. Beyond 4 GB of file only a 64-bit program
      // finds room for a view of it.
      if (!ParseNumber(argv[++i], UINT32_MAX, &rows)) {
        std::fprintf(stderr, "gencity: --rows takes a number from 0 to 4294967295\n");
        return 2;
      }
      have_rows = true;
    } else if (a == "--seed" && i + 1 < argc) {
      if (!ParseNumber(argv[++i], UINT64_MAX, &seed)) {
        std::fprintf(stderr, "gencity: --seed takes a number\n");
        return 2;
      }
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--force") {
      force = true;
    } else {
      return Usage();
    }
  }
  if (!have_rows || out.empty()) return Usage();
  struct stat st;
  if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "gencity: %s is not a folder\n", out.c_str());
    return 1;
  }
  if (out.back() != '/') out += '/';
  const struct {
    const char* file;
    bool with_info;
    uint64_t rows;
  } tables[] = {{"phones.dbf", false, rows}, {"users.dbf", true, 0}};
  for (const auto& t : tables) {
    std::string path = out + t.file;
    if (Exists(path) && !force) {
      std::printf("gencity: kept the existing %s (--force replaces it)\n", path.c_str());
      continue;
    }
    if (!WriteTable(path, t.with_info, t.rows, seed)) return 1;
    std::printf("gencity: wrote %s (%llu rows)\n", path.c_str(),
                static_cast<unsigned long long>(t.rows));
  }
  return 0;
}
