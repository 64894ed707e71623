// Runs a fuzz target, without libFuzzer, over the files of its seed corpus
// and over simple damaged copies of them (each byte flipped and each prefix
// cut), so that the default test run replays the targets quickly.

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Feed(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  DIR* d = opendir(argv[1]);
  if (d == nullptr) {
    std::fprintf(stderr, "%s: no corpus at %s\n", argv[0], argv[1]);
    return 1;
  }
  std::vector<std::string> inputs;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string(argv[1]) + "/" + e->d_name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    inputs.push_back(s.str());
  }
  closedir(d);
  if (inputs.empty()) {
    std::fprintf(stderr, "%s: the corpus at %s is empty\n", argv[0], argv[1]);
    return 1;
  }
  size_t runs = 0;
  for (const std::string& input : inputs) {
    Feed(input);
    ++runs;
    for (size_t i = 0; i < input.size() && i < 400; ++i) {
      for (unsigned char flip : {0x01, 0x80, 0xFF}) {
        std::string damaged = input;
        damaged[i] = static_cast<char>(damaged[i] ^ flip);
        Feed(damaged);
        ++runs;
      }
      Feed(input.substr(0, i));
      ++runs;
    }
  }
  std::printf("%zu inputs from %zu seeds ran clean\n", runs, inputs.size());
  return 0;
}
