// Fuzz target: a table file and what to do with it. The first 64 bytes of
// the input choose a filter, a sort and up to eight writes, each with a
// fault of the file layer; the rest is the table file.
//
// Opening either fails with an engine error or gives a table whose result
// set, for the chosen filter and sort, holds exactly the rows a naive scan
// and a stable sort find. The writes then run through the fault layer; one
// that throws changes nothing, and a transaction counts only when its
// commit succeeds. After them the table is opened again and must hold
// exactly the rows of a simple model, and the query is checked once more.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dao.h"
#include "engine/testing/fault_env.h"
#include "engine/testing/mem_env.h"
#include "engine/table.h"

namespace {

const char kPath[] = "/db/t.dbf";
constexpr size_t kControl = 64;

// A byte a literal may hold: none of the pattern's special bytes, no quote,
// no blank, no zero.
char LiteralByte(unsigned char b) {
  if (b <= ' ' || std::strchr("'*?#[]!", b) != nullptr) return static_cast<char>('A' + b % 26);
  return static_cast<char>(b);
}

// One element of a general LIKE pattern.
struct Element {
  enum Kind { kByte, kAny, kDigit, kSet, kStar } kind;
  unsigned char lo, hi;  // kByte: lo; kSet: the range lo..hi
  bool negated;          // kSet: [!...]
};

// One term of the filter: a comparison, a LIKE '*...*' whose pieces are
// single bytes or two-byte lists, a LIKE of any shape, or IS [NOT] NULL.
struct Clause {
  int field;
  int kind;  // 0..5 = <> < > <= >=, 6 LIKE '*...*', 7 IS NULL, 8 IS NOT NULL, 9 LIKE
  std::vector<std::string> pieces;  // each one byte, or the two bytes of a list
  std::vector<Element> pattern;     // kind 9
};

// A byte inside a list: a literal byte that is not the range's dash either.
unsigned char ListByte(unsigned char b) {
  char c = LiteralByte(b);
  return static_cast<unsigned char>(c == '-' ? 'Q' : c);
}

// The pattern of kind 9 from bytes, and its text.
std::string MakePattern(const unsigned char* b, int n, std::vector<Element>* out) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    const unsigned char x = ListByte(b[i] ^ 0x55);
    switch (b[i] % 8) {
      case 0:
        out->push_back({Element::kStar, 0, 0, false});
        text += '*';
        break;
      case 1:
        out->push_back({Element::kAny, 0, 0, false});
        text += '?';
        break;
      case 2:
        out->push_back({Element::kDigit, 0, 0, false});
        text += '#';
        break;
      case 3:
      case 4: {
        unsigned char y = x;
        const unsigned wider = x + 1u + (b[i] >> 6);
        if (wider <= 0xFF && ListByte(static_cast<unsigned char>(wider)) == wider) {
          y = static_cast<unsigned char>(wider);
        }
        const bool negated = b[i] % 8 == 4;
        out->push_back({Element::kSet, x, y, negated});
        text += std::string(negated ? "[!" : "[") + static_cast<char>(x);
        if (y != x) text += std::string("-") + static_cast<char>(y);
        text += ']';
        break;
      }
      default:
        out->push_back({Element::kByte, static_cast<unsigned char>(LiteralByte(b[i])), 0, false});
        text += LiteralByte(b[i]);
    }
  }
  return text;
}

// The whole value against the pattern, by plain backtracking.
bool Like(const std::vector<Element>& p, size_t pi, const unsigned char* v, size_t n) {
  if (pi == p.size()) return n == 0;
  const Element& e = p[pi];
  if (e.kind == Element::kStar) {
    for (size_t skip = 0; skip <= n; ++skip) {
      if (Like(p, pi + 1, v + skip, n - skip)) return true;
    }
    return false;
  }
  if (n == 0) return false;
  bool ok = false;
  switch (e.kind) {
    case Element::kByte:
      ok = v[0] == e.lo;
      break;
    case Element::kAny:
      ok = true;
      break;
    case Element::kDigit:
      ok = v[0] >= '0' && v[0] <= '9';
      break;
    case Element::kSet:
      ok = (v[0] >= e.lo && v[0] <= e.hi) != e.negated;
      break;
    case Element::kStar:
      break;
  }
  return ok && Like(p, pi + 1, v + 1, n - 1);
}

struct Query {
  std::vector<Clause> clauses;
  bool any = false;                        // joined by OR (else AND)
  std::vector<std::pair<int, bool>> keys;  // field, descending
  std::string filter, sort;
};

const char* const kOps[] = {"=", "<>", "<", ">", "<=", ">="};

Query MakeQuery(const unsigned char* c, const std::vector<tarvik::FieldDesc>& fields) {
  Query q;
  const int n = c[0] % 4;
  q.any = c[1] & 1;
  for (int i = 0; i < n; ++i) {
    const unsigned char* p = c + 2 + 8 * i;
    Clause cl;
    cl.field = p[0] % fields.size();
    cl.kind = p[1] % 10;
    const int len = p[2] % 6;
    for (int j = 0; j < len; ++j) {
      std::string piece(1, LiteralByte(p[3 + j]));
      // A list of the byte and its neighbour, as a case-insensitive search
      // writes [Лл].
      if (cl.kind == 6 && (p[2] & 0x80) && j == 0) piece += LiteralByte(p[3 + j] ^ 0x20);
      cl.pieces.push_back(piece);
    }
    std::string name = "[" + fields[cl.field].name + "]";
    std::string lit;
    for (const std::string& piece : cl.pieces) lit += piece.size() == 1 ? piece : "[" + piece + "]";
    if (!q.filter.empty()) q.filter += q.any ? " OR " : " AND ";
    if (cl.kind < 6) {
      std::string plain;
      for (const std::string& piece : cl.pieces) plain += piece[0];
      cl.pieces.clear();
      cl.pieces.push_back(plain);
      q.filter += name + " " + kOps[cl.kind] + " '" + plain + "'";
    } else if (cl.kind == 6) {
      q.filter += name + " LIKE '*" + lit + "*'";
    } else if (cl.kind == 9) {
      q.filter += name + " LIKE '" + MakePattern(p + 3, len, &cl.pattern) + "'";
    } else {
      q.filter += name + (cl.kind == 7 ? " IS NULL" : " IS NOT NULL");
    }
    q.clauses.push_back(cl);
  }
  const int keys = c[26] % 3;
  for (int i = 0; i < keys; ++i) {
    int field = c[27 + 2 * i] % fields.size();
    bool desc = c[28 + 2 * i] & 1;
    q.keys.push_back({field, desc});
    if (!q.sort.empty()) q.sort += ", ";
    q.sort += "[" + fields[field].name + "]" + (desc ? " DESC" : "");
  }
  return q;
}

int Compare(const char* a, size_t an, const char* b, size_t bn) {
  int c = std::memcmp(a, b, std::min(an, bn));
  if (c != 0) return c;
  return an < bn ? -1 : (an > bn ? 1 : 0);
}

bool Holds(const char* v, size_t n, const std::vector<std::string>& pieces) {
  if (pieces.size() > n) return false;
  for (size_t at = 0; at + pieces.size() <= n; ++at) {
    size_t j = 0;
    while (j < pieces.size() && pieces[j].find(v[at + j]) != std::string::npos) ++j;
    if (j == pieces.size()) return true;
  }
  return false;
}

// The rows a table must hold after the writes: each record's bytes.
using Model = std::vector<std::string>;

bool Matches(const Query& q, const tarvik::DbfHeader& h, const char* rec) {
  if (q.clauses.empty()) return true;
  bool all = true, some = false;
  for (const Clause& cl : q.clauses) {
    size_t n;
    const char* v = tarvik::FieldText(rec, h.fields[cl.field], &n);
    bool r;
    if (cl.kind == 7) {
      r = n == 0;
    } else if (cl.kind == 8) {
      r = n > 0;
    } else if (n == 0) {
      r = false;  // Null matches no comparison
    } else if (cl.kind == 6) {
      r = Holds(v, n, cl.pieces);
    } else if (cl.kind == 9) {
      r = Like(cl.pattern, 0, reinterpret_cast<const unsigned char*>(v), n);
    } else {
      int c = Compare(v, n, cl.pieces[0].data(), cl.pieces[0].size());
      const bool results[] = {c == 0, c != 0, c<0, c> 0, c <= 0, c >= 0};
      r = results[cl.kind];
    }
    all = all && r;
    some = some || r;
  }
  return q.any ? some : all;
}

// The rows the query must give: a plain scan, then a stable sort.
std::vector<uint32_t> Naive(const Query& q, const tarvik::DbfHeader& h, const Model& m) {
  std::vector<uint32_t> rows;
  for (uint32_t r = 0; r < m.size(); ++r) {
    if (m[r][0] != '*' && Matches(q, h, m[r].data())) rows.push_back(r);
  }
  auto value = [&](uint32_t row, int field, size_t* n) {
    const tarvik::FieldDesc& f = h.fields[field];
    const char* p = m[row].data() + f.offset;
    size_t len = f.length;
    while (len > 0 && p[len - 1] == ' ') --len;
    *n = len;
    return p;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
    for (const auto& k : q.keys) {
      size_t an, bn;
      const char* av = value(a, k.first, &an);
      const char* bv = value(b, k.first, &bn);
      int c = Compare(av, an, bv, bn);
      if (c != 0) return k.second ? c > 0 : c < 0;
    }
    return false;
  });
  return rows;
}

// The query through the facade against the naive rows; the rows are told
// apart by their bytes, which is all a caller sees.
void CheckQuery(tarvik::Env* env, const Query& q, const tarvik::DbfHeader& h, const Model& m) {
  std::vector<uint32_t> want = Naive(q, h, m);
  std::vector<std::string> got;
  try {
    CDaoDatabase db(env);
    db.Open("/db", true, true, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.m_strFilter = q.filter;
    set.m_strSort = q.sort;
    set.Open(dbOpenDynaset, "SELECT * FROM T");
    if (set.GetRecordCount() == 0) {
      if (!want.empty()) std::abort();
      return;
    }
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
      std::string rec(1, ' ');
      for (const tarvik::FieldDesc& f : h.fields) rec += set.GetFieldValue(f.name.c_str()).text;
      got.push_back(rec);
    }
  } catch (const CDaoException&) {
    // A field name the condition language cannot spell, or a name that
    // two fields share: refused, as it should be.
    return;
  }
  if (got.size() != want.size()) std::abort();
  for (size_t i = 0; i < got.size(); ++i) {
    // Compare the values, as the facade gives them without their blanks.
    std::string w(1, ' ');
    for (const tarvik::FieldDesc& f : h.fields) {
      size_t n;
      const char* p = tarvik::FieldText(m[want[i]].data(), f, &n);
      w.append(p, n);
    }
    if (w != got[i]) std::abort();
  }
}

Model Records(const tarvik::Table& t) {
  Model m;
  for (uint32_t r = 0; r < t.record_count(); ++r) m.emplace_back(t.Record(r), t.record_length());
  return m;
}

bool Writable(const tarvik::FieldDesc& f) { return f.type != '\0' && std::strchr("CNFDL", f.type); }

void Put(std::string* rec, const tarvik::FieldDesc& f, const std::string& v) {
  std::memset(&(*rec)[f.offset], ' ', f.length);
  size_t at = (f.type == 'N' || f.type == 'F') ? f.length - v.size() : 0;
  std::memcpy(&(*rec)[f.offset + at], v.data(), v.size());
}

void RunWrites(tarvik::MemEnv* mem, const unsigned char* c, const tarvik::DbfHeader& h,
               Model* model) {
  tarvik::FaultEnv env(mem);
  Model committed = *model;
  bool in_transaction = false;
  {
    CDaoDatabase db(&env);
    try {
      db.Open("/db", true, false, "FoxPro 2.6;");
    } catch (const CDaoException&) {
      return;
    }
    CDaoRecordset set(&db);
    try {
      set.Open(dbOpenDynaset, "SELECT * FROM T");
    } catch (const CDaoException&) {
      return;
    }
    // The set holds every row in table order, less the deleted ones.
    std::vector<uint32_t> rows;
    for (uint32_t r = 0; r < model->size(); ++r) {
      if ((*model)[r][0] != '*') rows.push_back(r);
    }
    const int ops = c[31] % 9;
    for (int i = 0; i < ops; ++i) {
      const unsigned char* op = c + 32 + 4 * i;
      const unsigned char fault = op[3];
      if (fault & 0x80) {
        env.FailView(1 + (fault & 3));
      } else if (fault != 0) {
        env.Arm(1 + (fault >> 2) % 12, static_cast<tarvik::FaultEnv::Fault>(1 + fault % 4));
      }
      const size_t at = rows.empty() ? 0 : op[1] % rows.size();
      const tarvik::FieldDesc& f = h.fields[op[2] % h.fields.size()];
      const std::string value(op[2] % (f.length + 1), LiteralByte(op[1]));
      Model next = *model;
      std::vector<uint32_t> next_rows = rows;
      try {
        switch (op[0] % 6) {
          case 0:  // edit one field of a row
            if (rows.empty()) break;
            set.MoveFirst();
            set.Move(static_cast<long>(at));
            set.Edit();
            set.SetFieldValue(f.name.c_str(), value.c_str());
            Put(&next[rows[at]], f, value);
            if (!Writable(f) || value.size() > f.length) std::abort();
            set.Update();
            break;
          case 1:  // add a row
            set.AddNew();
            next.push_back(std::string(h.record_length, ' '));
            set.SetFieldValue(f.name.c_str(), value.c_str());
            Put(&next.back(), f, value);
            set.Update();
            next_rows.push_back(static_cast<uint32_t>(next.size() - 1));
            break;
          case 2:  // delete a row
            if (rows.empty()) break;
            set.MoveFirst();
            set.Move(static_cast<long>(at));
            next[rows[at]][0] = '*';
            set.Delete();
            next_rows.erase(next_rows.begin() + static_cast<long>(at));
            break;
          case 3:
            db.BeginTrans();
            committed = *model;
            in_transaction = true;
            break;
          case 4:
            if (in_transaction) next = committed;
            in_transaction = false;
            db.Rollback();
            break;
          case 5:
            in_transaction = false;
            db.CommitTrans();
            break;
        }
        *model = next;
        rows = next_rows;
        if (!in_transaction) committed = *model;
      } catch (const CDaoException&) {
        // Nothing changed, except that a failed commit rolled back, and a
        // rollback that failed is finished by the next open.
        if (op[0] % 6 == 4 || op[0] % 6 == 5) *model = committed;
        next_rows.clear();
      }
      if (op[0] % 6 >= 3 || next_rows.empty()) {
        // After a transaction's end, or a failure: the set starts again
        // from every live row.
        rows.clear();
        for (uint32_t r = 0; r < model->size(); ++r) {
          if ((*model)[r][0] != '*') rows.push_back(r);
        }
        try {
          set.Requery();
        } catch (const CDaoException&) {
          // The table refuses every call from now on.
        }
      }
      env.Disarm();
      env.FailView(0);
    }
  }
  // Closing rolled back what was not committed.
  if (in_transaction) *model = committed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned char control[kControl] = {};
  if (size >= kControl) {
    std::memcpy(control, data, kControl);
    data += kControl;
    size -= kControl;
  }
  tarvik::MemEnv mem;
  mem.PutFile(kPath, std::string(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<tarvik::Table> table;
  if (!tarvik::Table::Open(&mem, kPath, false, &table).ok()) return 0;
  const tarvik::DbfHeader header = table->header();
  Model model = Records(*table);
  table.reset();
  const Query q = MakeQuery(control, header.fields);
  CheckQuery(&mem, q, header, model);

  RunWrites(&mem, control, header, &model);

  if (!tarvik::Table::Open(&mem, kPath, false, &table).ok()) std::abort();
  if (Records(*table) != model) std::abort();
  table.reset();
  CheckQuery(&mem, q, header, model);
  return 0;
}
