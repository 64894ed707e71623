// SHA-256 (FIPS 180-4), HMAC-SHA256 (RFC 2104) and PBKDF2-HMAC-SHA256 (RFC 8018), in portable
// C++ with no library beyond the standard one.
//
// Inputs and outputs are raw bytes. Nothing here fails: every length that fits in memory is
// accepted (PBKDF2 with zero iterations or an empty output gives an empty result). Internal
// state that holds key or password material is wiped when it goes out of scope.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Sha256Digest = std::array<uint8_t, 32>;

// Incremental SHA-256: Update any number of times, then Final once; Final resets the object.
class CSha256 {
 public:
  CSha256();
  ~CSha256();
  CSha256(const CSha256&) = delete;
  CSha256& operator=(const CSha256&) = delete;

  void Update(const void* data, size_t size);
  Sha256Digest Final();

 private:
  void Reset();
  void Compress(const uint8_t* block);

  uint32_t m_state[8];
  uint8_t m_buffer[64];
  size_t m_buffered;
  uint64_t m_bits;
};

Sha256Digest Sha256(const void* data, size_t size);

Sha256Digest HmacSha256(const void* key, size_t keySize, const void* message, size_t messageSize);

// dkLen bytes of PBKDF2 with HMAC-SHA256 as the pseudo-random function.
std::vector<uint8_t> Pbkdf2HmacSha256(const void* password, size_t passwordSize, const void* salt,
                                      size_t saltSize, uint32_t iterations, size_t dkLen);

// Overwrites the bytes in a way the optimiser keeps.
void WipeBytes(void* data, size_t size);
