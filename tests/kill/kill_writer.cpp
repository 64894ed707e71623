// The writer and the checker of the kill test (run.sh): the writer edits
// rows of a wide table, which span the file's pages, for ever, until it is
// killed; the checker opens the table afterwards (applying any journal the
// kill left) and looks for torn or lost rows.
//
//   kill_writer init FOLDER      makes FOLDER/phones.dbf
//   kill_writer write FOLDER SEED edits until killed; FOLDER/ready once it writes
//   kill_writer check FOLDER     prints what it found; exit 1 on a torn or lost row
//                                (waits up to 10 s for the writer's locks to go)
//
// Every row carries a stamp in each of its four fields: the row's number and
// a generation, then a letter of that generation to the field's end, so a
// write cut anywhere shows. Rows of the first half are edited one Update at
// a time; those of the second half in groups of eight, one transaction a
// group, so each group must always carry one generation.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/dao.h"
#include "engine/dao_errors.h"
#include "engine/env.h"
#include "engine/table.h"

namespace {

constexpr int kRows = 64;
constexpr int kGroup = 8;
constexpr int kWidth = 250;
const char* const kFields[] = {"A", "B", "C", "D"};

std::string Stamp(int row, unsigned gen, int field) {
  std::string s =
      "r" + std::to_string(row) + "g" + std::to_string(gen) + "f" + std::to_string(field) + ":";
  s.resize(kWidth, static_cast<char>('a' + gen % 26));
  return s;
}

std::string TablePath(const std::string& folder) {
  return tarvik::Env::Default()->JoinPath(folder, "phones.dbf");
}

int Init(const std::string& folder) {
  std::vector<tarvik::FieldDesc> fields;
  for (const char* name : kFields) {
    tarvik::FieldDesc f;
    f.name = name;
    f.length = kWidth;
    fields.push_back(f);
  }
  std::unique_ptr<tarvik::Table> t;
  tarvik::Status s = tarvik::Table::Create(tarvik::Env::Default(), TablePath(folder), fields, &t);
  if (s.ok()) s = t->Begin();
  for (int r = 0; r < kRows && s.ok(); ++r) {
    std::string record = " ";
    for (int f = 0; f < 4; ++f) record += Stamp(r, 0, f);
    uint32_t index;
    s = t->AppendRecord(record, &index);
  }
  if (s.ok()) s = t->Commit();
  if (!s.ok()) {
    std::fprintf(stderr, "init: %s\n", s.message().c_str());
    return 1;
  }
  return 0;
}

void WriteRow(CDaoRecordset& set, int row, unsigned gen) {
  set.MoveFirst();
  set.Move(row);
  set.Edit();
  for (int f = 0; f < 4; ++f) set.SetFieldValue(kFields[f], Stamp(row, gen, f).c_str());
  set.Update();
}

int Write(const std::string& folder, unsigned seed) {
  try {
    CDaoDatabase db;
    db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    std::ofstream(tarvik::Env::Default()->JoinPath(folder, "ready")) << "ready\n";
    std::mt19937 rng(seed);
    for (unsigned gen = seed * 1000u + 1;; ++gen) {
      if (rng() % 2) {
        WriteRow(set, static_cast<int>(rng() % (kRows / 2)), gen);
      } else {
        int first = kRows / 2 + static_cast<int>(rng() % (kRows / 2 / kGroup)) * kGroup;
        db.BeginTrans();
        for (int r = first; r < first + kGroup; ++r) WriteRow(set, r, gen);
        db.CommitTrans();
      }
    }
  } catch (const CDaoException& e) {
    std::fprintf(stderr, "write: %s\n", e.m_strDescription.c_str());
    return 1;
  }
}

int Check(const std::string& folder) {
  std::unique_ptr<tarvik::Table> t;
  tarvik::Status s = tarvik::Table::Open(tarvik::Env::Default(), TablePath(folder), true, &t);
  // The locks of a killed Windows writer are the Wine server's, which lets
  // them go a moment after the process is gone.
  for (int i = 0; i < 200 && s.code() == dao_error::kFileInUse; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s = tarvik::Table::Open(tarvik::Env::Default(), TablePath(folder), true, &t);
  }
  if (!s.ok()) {
    std::printf("open failed: %s\n", s.message().c_str());
    return 1;
  }
  int torn = 0, lost = kRows - static_cast<int>(t->record_count());
  std::vector<unsigned> gens(kRows, 0);
  for (int r = 0; r < kRows && r < static_cast<int>(t->record_count()); ++r) {
    const char* rec = t->Record(static_cast<uint32_t>(r));
    unsigned gen = 0;
    int row = -1;
    if (std::sscanf(rec + 1, "r%dg%u", &row, &gen) != 2 || row != r) {
      ++lost;
      continue;
    }
    gens[r] = gen;
    bool whole = rec[0] == ' ';
    for (int f = 0; f < 4; ++f)
      whole = whole && std::string(rec + 1 + f * kWidth, kWidth) == Stamp(r, gen, f);
    torn += !whole;
  }
  int split_groups = 0;
  for (int g = kRows / 2; g < kRows; g += kGroup) {
    for (int r = g; r < g + kGroup; ++r) split_groups += gens[r] != gens[g];
  }
  std::printf("rows %u torn %d lost %d split-transaction rows %d\n", t->record_count(), torn, lost,
              split_groups);
  return torn == 0 && lost == 0 && split_groups == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "init") return Init(argv[2]);
  if (mode == "write" && argc > 3) return Write(argv[2], static_cast<unsigned>(std::atoi(argv[3])));
  if (mode == "check") return Check(argv[2]);
  std::fprintf(stderr, "usage: %s init|write|check FOLDER [SEED]\n", argv[0]);
  return 2;
}
