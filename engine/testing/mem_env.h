// An Env whose files live in memory, for tests. Folders exist when created
// with CreateDir or when a file lies in them. Opens are exclusive exactly as
// on disk. Each file remembers its bytes as of its last Sync, and each
// folder its entries as of its last SyncDir, so that a test can cut the
// power (LoseUnsynced); the date is the one a test sets.

#ifndef TARVIK_ENGINE_TESTING_MEM_ENV_H_
#define TARVIK_ENGINE_TESTING_MEM_ENV_H_

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/env.h"

namespace tarvik {

class MemEnv : public Env {
 public:
  MemEnv();
  ~MemEnv() override;

  Status OpenExisting(const std::string& path, bool writable, std::unique_ptr<File>* file) override;
  Status CreateNew(const std::string& path, std::unique_ptr<File>* file) override;
  bool DirExists(const std::string& dir) override;
  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override;
  bool Exists(const std::string& path) override;
  Status RemoveFile(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status SyncDir(const std::string& dir) override;
  void Today(int* year, int* month, int* day) override;
  // The same numbers in the same order in every MemEnv, so that a test's
  // files come out the same in every run.
  uint64_t RandomId() override;

  void SetToday(int year, int month, int day);
  // A power cut: every folder goes back to its entries as of its last
  // SyncDir (a file created since is gone, one removed since is back), and
  // every file to its bytes as of its last Sync (a file never synced since
  // it was created is empty), and then gets back those of its writes and
  // truncations since then, numbered from 0, for which keep(path, n) says
  // true, as a disk may have stored some of them on its own. Files put with
  // PutFile count as stored.
  void CutPower(const std::function<bool(const std::string& path, size_t n)>& keep);
  void LoseUnsynced() {
    CutPower([](const std::string&, size_t) { return false; });
  }

  void CreateDir(const std::string& dir);
  // Puts a file's bytes, replacing any (in place: the file keeps its
  // identity, File::Id; a new file gets one of its own); the file must not
  // be open.
  void PutFile(const std::string& path, std::string bytes);
  // The file's current bytes, or false when there is no such file.
  bool GetFile(const std::string& path, std::string* bytes) const;

  struct Node;

 private:
  std::set<std::string> dirs_;
  std::map<std::string, std::shared_ptr<Node>> files_;
  // The entries as their folders' last SyncDir left them.
  std::map<std::string, std::shared_ptr<Node>> stored_files_;
  int year_ = 2024, month_ = 5, day_ = 17;
  uint64_t last_index_ = 0;
  uint64_t ids_ = 0;
};

}  // namespace tarvik

#endif  // TARVIK_ENGINE_TESTING_MEM_ENV_H_
