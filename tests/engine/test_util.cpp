/*
 * Builds table files as bytes in memory, reads a table back through the DAO facade, and makes and
 * removes folders on disk for tests. CityCols gives the layout that TableBytes turns into a file,
 * and CityRows returns values in that same field order. Text outside ASCII goes through Cp1251
 * first, since widths count bytes.
 */
#include "tests/engine/test_util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "engine/dao.h"
#include "engine/env.h"
#include "tools/cp1251/cp1251.h"

namespace tarvik {
namespace test {

std::string Cp1251(const std::string& utf8) {
  std::string out, error;
  if (!cp1251::FromUtf8(utf8, &out, &error)) throw std::invalid_argument(error);
  return out;
}

std::string TableBytes(const std::vector<Col>& cols,
                       const std::vector<std::vector<std::string>>& rows, unsigned char version) {
  std::vector<FieldDesc> fields;
  for (const Col& c : cols) {
    FieldDesc f;
    f.name = c.name;
    f.type = c.type;
    f.length = static_cast<uint32_t>(c.width);
    fields.push_back(f);
  }
  // The fixed date keeps the bytes the same from run to run; a test that needs another overwrites
  // bytes 1 to 3.
  std::string bytes = EncodeHeader(&fields, static_cast<uint32_t>(rows.size()), 2007, 3, 22);
  bytes[0] = static_cast<char>(version);
  if (version == 0x30) {
    // Visual FoxPro's backlink room after the descriptors' end mark.
    bytes.append(263, '\0');
    // The rows now start after the padding, so the header length is stored again, low byte first:
    // 328 (0x148) becomes 0x48, 0x01.
    const size_t start = bytes.size();
    bytes[8] = static_cast<char>(start & 0xFF);
    bytes[9] = static_cast<char>(start >> 8);
  }
  for (const auto& row : rows) {
    size_t first = 0;
    if (!row.empty() && row[0] == "*deleted*") {
      bytes += '*';
      first = 1;
    } else {
      bytes += ' ';
    }
    for (size_t i = 0; i < cols.size(); ++i) {
      // With the flag dropped, column 0 takes row[1]; columns past the row's end are blank.
      std::string v = first + i < row.size() ? row[first + i] : "";
      // Pads or cuts to the width, so records keep one length.
      v.resize(static_cast<size_t>(cols[i].width), ' ');
      bytes += v;
    }
  }
  bytes += '\x1A';
  return bytes;
}

std::vector<Col> CityCols() {
  return {{"PHONES", 8}, {"USERS", 14}, {"STREET", 30}, {"HOUSE", 7}, {"ROOM", 6}};
}

std::vector<std::vector<std::string>> CityRows(Env* env) {
  CDaoDatabase db(env);
  // Opening for writing also applies a journal left beside the table.
  db.Open("/db", true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  std::vector<std::vector<std::string>> rows;
  if (set.GetRecordCount() == 0) return rows;
  for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
    std::vector<std::string> row;
    for (const char* f : {"phones", "users", "street", "house", "room"}) {
      row.push_back(set.GetFieldValue(f).text);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string MakeTempFolder(Env* env, const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
#ifdef _WIN32
  if (tmp == nullptr) tmp = std::getenv("TEMP");
#endif
  std::random_device rd;
  const std::string folder = env->JoinPath(tmp ? tmp : "/tmp", prefix + std::to_string(rd()));
#ifdef _WIN32
  const bool made = _mkdir(folder.c_str()) == 0;
#else
  const bool made = mkdir(folder.c_str(), 0700) == 0;
#endif
  // A name already taken fails too, so a returned folder is new.
  if (!made) throw std::runtime_error("cannot make the folder " + folder);
  return folder;
}

void RemoveTempFolder(Env* env, const std::string& folder) {
  std::vector<std::string> names;
  env->ListFiles(folder, &names);
  // The files go first because rmdir takes only an empty folder.
  for (const std::string& n : names) std::remove(env->JoinPath(folder, n).c_str());
#ifdef _WIN32
  _rmdir(folder.c_str());
#else
  rmdir(folder.c_str());
#endif
}

}  // namespace test
}  // namespace tarvik
