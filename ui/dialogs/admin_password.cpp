/*
 * Decides whether a typed text matches the stored record by deriving a key from it and comparing
 * the two keys. IsAdminPassword runs the whole path: AdminSecretPath names the file,
 * LoadAdminSecret reads and parses it, and CheckAdminText derives through CCngLibrary and
 * compares. The functions returning bool fold the detailed results into yes or no. Nothing is
 * cached between calls: the record is read and the library loaded anew for each check.
 */
#include "ui/dialogs/admin_password.h"

#include <vector>

#include <windows.h>
#include <bcrypt.h>

#include "framework/app.h"
#include "framework/icon.h"

namespace {

using OpenAlgorithmProviderFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
using CloseAlgorithmProviderFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, ULONG);
using DeriveKeyPbkdf2Fn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, PUCHAR, ULONG,
                                            ULONGLONG, PUCHAR, ULONG, ULONG);

// bcrypt.dll, loaded from the system folder by full path (never from beside the program), so
// that the program still starts on systems without CNG.
class CCngLibrary {
 public:
  CCngLibrary() {
    char folder[MAX_PATH];
    UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
    // The call returns 0 on failure and the needed size when the buffer is too short. Returning
    // early leaves the function pointers null, which Available reports.
    if (n == 0 || n >= MAX_PATH) return;
    std::string path = std::string(folder, n) + "\\bcrypt.dll";
    m_module.Attach(::LoadLibraryA(path.c_str()));
    if (!m_module) return;
    m_open = reinterpret_cast<OpenAlgorithmProviderFn>(
        reinterpret_cast<void*>(::GetProcAddress(m_module, "BCryptOpenAlgorithmProvider")));
    m_close = reinterpret_cast<CloseAlgorithmProviderFn>(
        reinterpret_cast<void*>(::GetProcAddress(m_module, "BCryptCloseAlgorithmProvider")));
    m_derive = reinterpret_cast<DeriveKeyPbkdf2Fn>(
        reinterpret_cast<void*>(::GetProcAddress(m_module, "BCryptDeriveKeyPBKDF2")));
  }
  // A library that lacks even one of the three exports counts as unavailable.
  bool Available() const { return m_open && m_close && m_derive; }
  bool Derive(const std::string& text, const AdminSecret& secret, uint8_t* key, ULONG size) {
    if (!Available()) return false;
    BCRYPT_ALG_HANDLE hmac = nullptr;
    // The HMAC flag is required: BCryptDeriveKeyPBKDF2 takes its pseudorandom function from this
    // handle and needs a keyed one.
    if (!BCRYPT_SUCCESS(
            m_open(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
      return false;
    }
    std::vector<UCHAR> salt(secret.salt.begin(), secret.salt.end());
    // The API takes non-const pointers but only reads the text, so the cast changes nothing and
    // avoids another copy of the secret.
    NTSTATUS status = m_derive(hmac, reinterpret_cast<PUCHAR>(const_cast<char*>(text.data())),
                               static_cast<ULONG>(text.size()), salt.data(),
                               static_cast<ULONG>(salt.size()), secret.iterations, key, size, 0);
    m_close(hmac, 0);
    return BCRYPT_SUCCESS(status);
  }

 private:
  // Frees the library with the object, so the pointers below must not outlive it. The temporaries
  // in DeriveAdminKey and AdminCheckAvailable last until their call has returned.
  COwnedHandle<HMODULE, ::FreeLibrary> m_module;
  OpenAlgorithmProviderFn m_open = nullptr;
  CloseAlgorithmProviderFn m_close = nullptr;
  DeriveKeyPbkdf2Fn m_derive = nullptr;
};

}  // namespace

std::string AdminSecretPath() {
  std::string path = AfxGetModulePath();
  if (path.empty()) return path;
  // For C:\App\x.exe the last separator is at 6, so 7 characters, "C:\App\", are kept. Without a
  // separator npos + 1 wraps to 0 and the bare file name results.
  return path.substr(0, path.find_last_of("\\/") + 1) + kAdminSecretFileName;
}

AdminSecretState LoadAdminSecret(const std::string& path, AdminSecret* secret) {
  // An unknown path is reported as damaged, since it does not show that no password was set.
  if (path.empty()) return AdminSecretState::kDamaged;
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // Only these two errors prove that there is no file; a denied or locked one exists and counts
    // as damaged.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? AdminSecretState::kMissing
               : AdminSecretState::kDamaged;
  }
  // The extra byte reveals a file that is too long without asking for its size: exactly the
  // maximum passes, one byte more makes got exceed it.
  char buffer[kAdminSecretMaxFileSize + 1];
  DWORD got = 0;
  BOOL ok = ::ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  ::CloseHandle(file);
  if (!ok || got > kAdminSecretMaxFileSize) return AdminSecretState::kDamaged;
  return ParseAdminSecret(std::string(buffer, got), secret) ? AdminSecretState::kPresent
                                                            : AdminSecretState::kDamaged;
}

bool ReadAdminSecret(const std::string& path, AdminSecret* secret) {
  return LoadAdminSecret(path, secret) == AdminSecretState::kPresent;
}

bool DeriveAdminKey(const std::string& text, const AdminSecret& secret,
                    std::array<uint8_t, kAdminSecretKeySize>* key) {
  return CCngLibrary().Derive(text, secret, key->data(), static_cast<ULONG>(key->size()));
}

bool AdminCheckAvailable() { return CCngLibrary().Available(); }

AdminCheck CheckAdminText(const std::string& typed, const AdminSecret& secret) {
  if (typed.empty()) return AdminCheck::kMismatch;
  std::array<uint8_t, kAdminSecretKeySize> key{};
  // Stays so when the derivation fails, so that a system fault is not reported as a wrong
  // password.
  AdminCheck check = AdminCheck::kUnavailable;
  if (DeriveAdminKey(typed, secret, &key)) {
    check = ConstantTimeEqual(key.data(), secret.key.data(), key.size()) ? AdminCheck::kMatch
                                                                         : AdminCheck::kMismatch;
  }
  ::SecureZeroMemory(key.data(), key.size());
  return check;
}

bool MatchesAdminSecret(const std::string& typed, const AdminSecret& secret) {
  return CheckAdminText(typed, secret) == AdminCheck::kMatch;
}

bool IsAdminPassword(const std::string& typed) {
  AdminSecret secret;
  // The short circuit skips the slow derivation when no record could be read, and leaves secret
  // unused then.
  return ReadAdminSecret(AdminSecretPath(), &secret) && MatchesAdminSecret(typed, secret);
}

void WipeSecretText(std::string& text) {
  // Growing within the capacity keeps the same storage, so the wipe covers every byte it holds.
  text.resize(text.capacity());
  if (!text.empty()) ::SecureZeroMemory(&text[0], text.size());
  text.clear();
}
