/*
 * Keeps files in memory and models what a disk would still hold after a power cut. files_ and
 * stored_files_ map paths to shared Nodes: the first is what callers see now, the second is the
 * entries that survive a cut. Bytes and entries become durable separately, bytes through a file's
 * Sync and entries through SyncDir on its folder, so a new file needs both to survive whole.
 * CutPower rebuilds the current state from the stored one.
 */
#include "engine/testing/mem_env.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "engine/src/io_error.h"

namespace tarvik {

// Shared by the two maps and an open MemFile, so a file's contents outlive its removal from files_
// for as long as one of the others holds it. Replaying all of unsynced over synced gives bytes.
struct MemEnv::Node {
  std::string bytes;
  std::string synced;  // the bytes as of the last Sync
  // The writes since then: offset and bytes, or a truncation to offset.
  struct Change {
    uint64_t offset;
    std::string bytes;
    bool truncate;
  };
  // Kept in order of the calls; the position here is the number CutPower hands to keep.
  std::vector<Change> unsynced;
  bool open = false;
  uint64_t index = 0;  // the file's identity in its MemEnv
};

namespace {

std::string DirOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Normal(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

// A file in memory holds no more than this: a write past it finds the disk
// full, as it would a real one.
constexpr uint64_t kMemFileLimit = uint64_t{1} << 30;

class MemFile : public File {
 public:
  MemFile(std::shared_ptr<MemEnv::Node> node, bool writable, std::string path)
      : node_(std::move(node)), writable_(writable), path_(std::move(path)) {
    // The callers make sure the Node is not open already, so the destructor can simply clear the
    // flag. This is what makes opens exclusive.
    node_->open = true;
  }
  ~MemFile() override { node_->open = false; }

  uint64_t Size() const override { return node_->bytes.size(); }
  FileId Id() const override {
    FileId id;
    id.layer = 'M';
    id.volume = 1;
    id.index = node_->index;
    return id;
  }

  // The pointer leads into the Node's own string, so a later Write or Truncate may change the
  // bytes under it or leave it dangling.
  Status View(const char** data, size_t* size) override {
    *data = node_->bytes.data();
    *size = node_->bytes.size();
    return Status();
  }

  Status Write(uint64_t offset, const char* data, size_t n) override {
    if (!writable_) return IoError(IoOp::kWrite, path_, dao_error::kIoError, msg::kWhyAccess);
    // Past this check offset + n is at most 2^30, so the sums below cannot wrap and the casts lose
    // nothing.
    if (!RangeWithin(offset, n, kMemFileLimit)) {
      return IoError(IoOp::kWrite, path_, dao_error::kDiskFull, msg::kWhyDiskFull);
    }
    std::string& b = node_->bytes;
    node_->unsynced.push_back({offset, std::string(data, n), false});
    // A gap is filled with zeros: writing 2 bytes at offset 10 of a 4-byte file makes it 12 bytes
    // long, with zeros at 4 to 9.
    if (offset + n > b.size()) b.resize(static_cast<size_t>(offset + n));
    if (n > 0) std::memcpy(&b[static_cast<size_t>(offset)], data, n);
    return Status();
  }

  Status Sync() override {
    node_->synced = node_->bytes;
    node_->unsynced.clear();
    return Status();
  }

  Status Truncate(uint64_t size) override {
    if (!writable_) return IoError(IoOp::kWrite, path_, dao_error::kIoError, msg::kWhyAccess);
    // Recorded even when size is not below the current length and nothing is cut, so it still
    // takes a number in CutPower.
    node_->unsynced.push_back({size, std::string(), true});
    if (size < node_->bytes.size()) node_->bytes.resize(static_cast<size_t>(size));
    return Status();
  }

 private:
  std::shared_ptr<MemEnv::Node> node_;
  bool writable_;
  std::string path_;
};

}  // namespace

MemEnv::MemEnv() = default;
MemEnv::~MemEnv() = default;

Status MemEnv::OpenExisting(const std::string& path, bool writable, std::unique_ptr<File>* file) {
  auto it = files_.find(path);
  if (it == files_.end())
    return IoError(IoOp::kOpen, path, dao_error::kFileNotFound, msg::kWhyNotFound);
  if (it->second->open) return IoError(IoOp::kOpen, path, dao_error::kFileInUse, msg::kWhyInUse);
  file->reset(new MemFile(it->second, writable, path));
  return Status();
}

Status MemEnv::CreateNew(const std::string& path, std::unique_ptr<File>* file) {
  if (files_.count(path))
    return IoError(IoOp::kCreate, path, dao_error::kCannotOpen, msg::kWhyExists);
  if (!DirExists(DirOf(path))) {
    return IoError(IoOp::kCreate, path, dao_error::kFileNotFound, msg::kWhyNotFound);
  }
  auto node = std::make_shared<Node>();
  // Identities start at 1 and are not reused after a removal. Rename keeps the identity, as it
  // moves the same Node.
  node->index = ++last_index_;
  files_[path] = node;
  file->reset(new MemFile(node, true, path));
  return Status();
}

bool MemEnv::DirExists(const std::string& dir) {
  std::string d = Normal(dir);
  if (dirs_.count(d)) return true;
  // A folder not made with CreateDir exists only through its files, so removing or moving the last
  // one out makes it vanish.
  for (const auto& f : files_) {
    if (Normal(DirOf(f.first)) == d) return true;
  }
  return false;
}

Status MemEnv::ListFiles(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  std::string d = Normal(dir);
  if (!DirExists(d)) return IoError(IoOp::kList, dir, dao_error::kFileNotFound, msg::kWhyNotFound);
  for (const auto& f : files_) {
    if (Normal(DirOf(f.first)) == d) names->push_back(f.first.substr(DirOf(f.first).size() + 1));
  }
  return Status();
}

bool MemEnv::Exists(const std::string& path) { return files_.count(path) != 0 || DirExists(path); }

Status MemEnv::RemoveFile(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end())
    return IoError(IoOp::kRemove, path, dao_error::kFileNotFound, msg::kWhyNotFound);
  if (it->second->open) return IoError(IoOp::kRemove, path, dao_error::kFileInUse, msg::kWhyInUse);
  files_.erase(it);
  return Status();
}

Status MemEnv::Rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end())
    return IoError(IoOp::kRename, from, dao_error::kFileNotFound, msg::kWhyNotFound);
  if (it->second->open) return IoError(IoOp::kRename, from, dao_error::kFileInUse, msg::kWhyInUse);
  if (files_.count(to)) return IoError(IoOp::kRename, from, dao_error::kCannotOpen, msg::kWhyExists);
  // The new entry first: if it cannot be made, nothing has changed.
  files_[to] = it->second;
  files_.erase(it);
  return Status();
}

Status MemEnv::SyncDir(const std::string& dir) {
  std::string d = Normal(dir);
  if (d == "/") d.clear();  // the root, which DirOf names ""
  if (!DirExists(d)) return IoError(IoOp::kFlush, dir, dao_error::kFileNotFound, msg::kWhyNotFound);
  // The folder's old entries go first, so that files removed or renamed away are forgotten too.
  // Only this folder is touched: after a move from a to b, syncing b alone leaves the file under
  // both names after a power cut.
  for (auto it = stored_files_.begin(); it != stored_files_.end();) {
    it = Normal(DirOf(it->first)) == d ? stored_files_.erase(it) : std::next(it);
  }
  for (const auto& f : files_) {
    // Shares the Node rather than copying its bytes, so a later Sync of the file counts for the
    // stored entry without another SyncDir.
    if (Normal(DirOf(f.first)) == d) stored_files_.insert(f);
  }
  return Status();
}

void MemEnv::Today(int* year, int* month, int* day) {
  *year = year_;
  *month = month_;
  *day = day_;
}

uint64_t MemEnv::RandomId() {
  // splitmix64 of a counter
  uint64_t z = (++ids_) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void MemEnv::SetToday(int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
}

void MemEnv::CutPower(const std::function<bool(const std::string& path, size_t n)>& keep) {
  // The open flags stay as they are: a MemFile that outlives the cut still blocks opening its file
  // if the entry survived.
  files_ = stored_files_;
  for (auto& f : files_) {
    Node& node = *f.second;
    std::string b = node.synced;
    for (size_t i = 0; i < node.unsynced.size(); ++i) {
      const Node::Change& c = node.unsynced[i];
      if (!keep(f.first, i)) continue;
      const size_t at = static_cast<size_t>(c.offset);
      if (c.truncate) {
        if (at < b.size()) b.resize(at);
      } else {
        // An earlier write may have been dropped, so the bytes can end before this one starts.
        // With "abcd" synced and only a write of "xy" at 6 kept, the file becomes 8 bytes with
        // zeros at 4 and 5.
        if (at + c.bytes.size() > b.size()) b.resize(at + c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
    // What survived is the new synced state, so a second cut starts from here and numbers changes
    // from 0 again.
    node.bytes = node.synced = b;
    node.unsynced.clear();
  }
}

void MemEnv::CreateDir(const std::string& dir) { dirs_.insert(Normal(dir)); }

void MemEnv::PutFile(const std::string& path, std::string bytes) {
  auto node = std::make_shared<Node>();
  auto old = files_.find(path);
  // The Node is replaced by a new one, so the identity has to be carried over by hand.
  node->index = old != files_.end() ? old->second->index : ++last_index_;
  node->bytes = std::move(bytes);
  node->synced = node->bytes;
  files_[path] = node;
  stored_files_[path] = node;
}

bool MemEnv::GetFile(const std::string& path, std::string* bytes) const {
  auto it = files_.find(path);
  if (it == files_.end()) return false;
  *bytes = it->second->bytes;
  return true;
}

}  // namespace tarvik
