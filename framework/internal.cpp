#include "framework/internal.h"

#include <vector>

namespace fw_internal {
namespace {

struct TemporaryEntry {
  int depth;
  const void* handle;
  std::unique_ptr<CObject> object;
};

thread_local int t_depth = 0;
// Kept as a pointer so that thread exit does not run destructors of wrappers whose windows are
// long gone in an order nobody controls; the wrappers own nothing.
thread_local std::vector<TemporaryEntry>* t_temporaries = nullptr;

std::vector<TemporaryEntry>& Temporaries() {
  if (!t_temporaries) t_temporaries = new std::vector<TemporaryEntry>();
  return *t_temporaries;
}

}  // namespace

DispatchScope::DispatchScope() { ++t_depth; }

DispatchScope::~DispatchScope() {
  if (t_temporaries) {
    std::vector<TemporaryEntry>& all = *t_temporaries;
    // Wrappers made during this call (or deeper ones) go; those of outer calls stay.
    while (!all.empty() && all.back().depth >= t_depth) all.pop_back();
  }
  --t_depth;
}

CObject* FindTemporary(const void* handle, const std::type_info& type) {
  // Inside a call every request gets a fresh wrapper, freed with the call; outside any call the
  // wrappers are reused so that they stay bounded by the number of distinct handles.
  if (t_depth != 0 || !t_temporaries) return nullptr;
  for (TemporaryEntry& t : *t_temporaries) {
    if (t.depth == 0 && t.handle == handle && typeid(*t.object) == type) return t.object.get();
  }
  return nullptr;
}

CObject* KeepTemporary(const void* handle, std::unique_ptr<CObject> object) {
  CObject* raw = object.get();
  // At depth 0 no call is running, so no deeper wrapper exists and the list stays ordered by depth.
  Temporaries().push_back(TemporaryEntry{t_depth, handle, std::move(object)});
  return raw;
}

}  // namespace fw_internal

namespace fw_internal {

std::string SystemErrorText(DWORD code) {
  char* text = nullptr;
  DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
      nullptr);
  std::string result;
  if (n && text) {
    result.assign(text, n);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  }
  if (text) ::LocalFree(text);
  return result;
}

}  // namespace fw_internal
