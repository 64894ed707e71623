// Helpers shared by the engine tests.

#ifndef TARVIK_TESTS_ENGINE_TEST_UTIL_H_
#define TARVIK_TESTS_ENGINE_TEST_UTIL_H_

#include <string>
#include <vector>

#include "engine/dbf_format.h"

namespace tarvik {

class Env;

namespace test {

// UTF-8 text (ASCII and Russian letters, "№") in Windows-1251 bytes.
std::string Cp1251(const std::string& utf8);

// The bytes of a whole table file: a header for fields (C fields of the
// given widths unless typed otherwise), rows given as one value per field,
// '*' flagged when the row's first value is "*deleted*" (then dropped), and
// the end mark. Version 0x30 gets Visual FoxPro's 263 bytes of backlink
// room after the descriptors.
struct Col {
  std::string name;
  int width;
  char type = 'C';
};
std::string TableBytes(const std::vector<Col>& cols,
                       const std::vector<std::vector<std::string>>& rows,
                       unsigned char version = 0x03);

// The five fields of the city table with its widths.
std::vector<Col> CityCols();

// Every row of the city table PHONES in the folder /db of env, through the
// facade: the five values of each, in file order.
std::vector<std::vector<std::string>> CityRows(Env* env);

// A new empty folder for a test's files on disk, under TMPDIR (or TEMP on
// Windows, else /tmp), named prefix and a random number; and its removal
// with the files in it.
std::string MakeTempFolder(Env* env, const std::string& prefix);
void RemoveTempFolder(Env* env, const std::string& folder);

}  // namespace test
}  // namespace tarvik

#endif  // TARVIK_TESTS_ENGINE_TEST_UTIL_H_
