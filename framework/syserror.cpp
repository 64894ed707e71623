#include "framework/syserror.h"

#include <string>

#include <windows.h>

#include "framework/icon.h"
#include "framework/msgbox.h"

namespace {

// The box's text lives in a buffer of this many characters, the terminator included.
constexpr size_t kTextCapacity = 260;

constexpr DWORD kFromModuleFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                                   FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM;
constexpr DWORD kFromSystemFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
constexpr DWORD kUserDefaultLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);

using CMessageModule = COwnedHandle<HMODULE, ::FreeLibrary>;

// The system's description of `code`, empty when it has none.
std::string DescribeCode(DWORD code, HMODULE module) {
  char* allocated = nullptr;
  DWORD flags = module != nullptr ? kFromModuleFlags : kFromSystemFlags;
  DWORD length = ::FormatMessageA(flags, module, code, kUserDefaultLanguage,
                                  reinterpret_cast<char*>(&allocated), 0, nullptr);
  std::string description;
  if (length != 0 && allocated != nullptr) description.assign(allocated, length);
  if (allocated != nullptr) ::LocalFree(allocated);
  return description;
}

std::string ComposeText(DWORD code, const char* info, HMODULE module) {
  std::string description = DescribeCode(code, module);
  // Signed, so that HRESULT-style codes (high bit set) read as the negative numbers people search
  // for.
  std::string number = std::to_string(static_cast<long>(static_cast<LONG>(code)));
  std::string context = info != nullptr ? info : "";

  std::string text;
  if (!description.empty()) {
    text = "Error Description:\r\n" + description + "\r\nError Code:    " + number +
           "\r\nInfo:               " + context;
  } else {
    text = "Error code : " + number + "\r\nInfo:             " + context;
  }
  // A long description with a long context is cut rather than shown whole: the box stays the
  // size the text buffer allows.
  if (text.size() > kTextCapacity - 1) text.resize(kTextCapacity - 1);
  return text;
}

}  // namespace

void ReportSystemError(DWORD code, const char* info) {
  // The module only widens the set of described codes; without it the system's own are used.
  CMessageModule module(::LoadLibraryExA("netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE));
  std::string text = ComposeText(code, info, module);
  ShowMessageBox(nullptr, text.c_str(), "Tarvik", MB_ICONWARNING);
}
