/*
 * Computes SHA-256 and builds HMAC and PBKDF2 on top of it. CSha256 gathers input into 64-byte
 * blocks, and Compress folds each block into the eight-word state; Final pads, reads out the
 * digest and resets. CHmacKey turns a key into two padded blocks and runs two hashes per Mac call,
 * and Pbkdf2HmacSha256 calls Mac once per iteration and output block. Buffers that held keys or
 * intermediate values are overwritten through WipeBytes.
 */
#include "sha256.h"

#include <cstring>

namespace {

const uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie between 1 and 31, since a shift by 32 is undefined; the callers use 2 to 25.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

constexpr size_t kBlockSize = 64;

// The inner and outer keyed hashes of HMAC, kept so that PBKDF2 pays for the key schedule once
// and not once per iteration.
class CHmacKey {
 public:
  // Brings a key of any length to one 64-byte block. A longer key is replaced by its 32-byte
  // digest, and a shorter one keeps the zeros it is padded with.
  CHmacKey(const void* key, size_t keySize) {
    uint8_t block[kBlockSize] = {};
    if (keySize > kBlockSize) {
      Sha256Digest hashed = Sha256(key, keySize);
      std::memcpy(block, hashed.data(), hashed.size());
      WipeBytes(hashed.data(), hashed.size());
    } else if (keySize > 0) {
      std::memcpy(block, key, keySize);
    }
    uint8_t pad[kBlockSize];
    for (size_t i = 0; i < kBlockSize; ++i) pad[i] = block[i] ^ 0x36;
    std::memcpy(m_inner, pad, kBlockSize);
    for (size_t i = 0; i < kBlockSize; ++i) pad[i] = block[i] ^ 0x5c;
    std::memcpy(m_outer, pad, kBlockSize);
    WipeBytes(block, sizeof block);
    WipeBytes(pad, sizeof pad);
  }
  ~CHmacKey() {
    WipeBytes(m_inner, sizeof m_inner);
    WipeBytes(m_outer, sizeof m_outer);
  }
  CHmacKey(const CHmacKey&) = delete;
  CHmacKey& operator=(const CHmacKey&) = delete;

  // Hashes the inner pad and the message, then the outer pad and that digest. The message may come
  // in two parts, which lets PBKDF2 append its block counter to the salt without joining them in a
  // buffer. The null default for b is fine because Update returns on size 0 before using the
  // pointer.
  Sha256Digest Mac(const void* a, size_t aSize, const void* b = nullptr, size_t bSize = 0) const {
    CSha256 inner;
    inner.Update(m_inner, kBlockSize);
    inner.Update(a, aSize);
    inner.Update(b, bSize);
    Sha256Digest innerDigest = inner.Final();
    CSha256 outer;
    outer.Update(m_outer, kBlockSize);
    outer.Update(innerDigest.data(), innerDigest.size());
    WipeBytes(innerDigest.data(), innerDigest.size());
    return outer.Final();
  }

 private:
  // These hold the key block XORed with 0x36 and 0x5c, not hash states, so every Mac call
  // compresses both again.
  uint8_t m_inner[kBlockSize];
  uint8_t m_outer[kBlockSize];
};

}  // namespace

void WipeBytes(void* data, size_t size) {
  // Writes through a volatile pointer must be carried out, even when the memory is never read
  // again.
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  while (size--) *p++ = 0;
}

CSha256::CSha256() { Reset(); }

CSha256::~CSha256() {
  WipeBytes(m_state, sizeof m_state);
  WipeBytes(m_buffer, sizeof m_buffer);
}

void CSha256::Reset() {
  static const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(m_state, kInitial, sizeof m_state);
  // Old bytes stay in m_buffer, but a count of 0 marks them as unused.
  m_buffered = 0;
  m_bits = 0;
}

void CSha256::Compress(const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // The words are big-endian. Each byte is widened to uint32_t before the shift, because a byte
    // of 0x80 or more shifted by 24 would overflow int.
    w[i] = (uint32_t{block[4 * i]} << 24) | (uint32_t{block[4 * i + 1]} << 16) |
           (uint32_t{block[4 * i + 2]} << 8) | uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
    uint32_t ch = (e & f) ^ (~e & g);
    uint32_t t1 = h + s1 + ch + kRoundConstants[i] + w[i];
    uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
    uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    uint32_t t2 = s0 + maj;
    // The order of these moves counts: each variable must hand on its old value before it is
    // overwritten.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
  m_state[4] += e;
  m_state[5] += f;
  m_state[6] += g;
  m_state[7] += h;
  // The first 16 words are the message block itself, which may be key material.
  WipeBytes(w, sizeof w);
}

// On return fewer than 64 bytes are buffered, which Final relies on. With 60 buffered and 10
// arriving, 4 complete the block, it is compressed, and the other 6 start the next one.
void CSha256::Update(const void* data, size_t size) {
  if (size == 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  m_bits += static_cast<uint64_t>(size) * 8;
  if (m_buffered > 0) {
    size_t take = kBlockSize - m_buffered < size ? kBlockSize - m_buffered : size;
    std::memcpy(m_buffer + m_buffered, p, take);
    m_buffered += take;
    p += take;
    size -= take;
    if (m_buffered < kBlockSize) return;
    Compress(m_buffer);
    m_buffered = 0;
  }
  for (; size >= kBlockSize; p += kBlockSize, size -= kBlockSize) Compress(p);
  if (size > 0) {
    std::memcpy(m_buffer, p, size);
    m_buffered = size;
  }
}

Sha256Digest CSha256::Final() {
  // Saved first, because the Update call below adds the padding to m_bits too.
  uint64_t bits = m_bits;
  uint8_t tail[kBlockSize * 2] = {0x80};
  // Brings the message to 56 bytes modulo 64, leaving room for the 8-byte length. With 3 bytes
  // buffered the padding is 53; with 56 there is no room left, so it is 64 and a second block
  // follows. It is at least 1, so the 0x80 byte is always included.
  size_t padding = (m_buffered < 56 ? 56 : 120) - m_buffered;
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Update(tail, padding + 8);
  Sha256Digest digest;
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = static_cast<uint8_t>(m_state[i] >> 24);
    digest[4 * i + 1] = static_cast<uint8_t>(m_state[i] >> 16);
    digest[4 * i + 2] = static_cast<uint8_t>(m_state[i] >> 8);
    digest[4 * i + 3] = static_cast<uint8_t>(m_state[i]);
  }
  Reset();
  return digest;
}

Sha256Digest Sha256(const void* data, size_t size) {
  CSha256 hash;
  hash.Update(data, size);
  return hash.Final();
}

Sha256Digest HmacSha256(const void* key, size_t keySize, const void* message, size_t messageSize) {
  return CHmacKey(key, keySize).Mac(message, messageSize);
}

std::vector<uint8_t> Pbkdf2HmacSha256(const void* password, size_t passwordSize, const void* salt,
                                      size_t saltSize, uint32_t iterations, size_t dkLen) {
  std::vector<uint8_t> derived;
  if (iterations == 0) return derived;
  // With the full size reserved, the vector never reallocates and leaves no copies of key bytes in
  // freed memory.
  derived.reserve(dkLen);
  CHmacKey prf(password, passwordSize);
  // Blocks are numbered from 1, and each costs the full iteration count. For 40 bytes, block 1
  // gives 32 and block 2 the remaining 8.
  for (uint32_t blockIndex = 1; derived.size() < dkLen; ++blockIndex) {
    const uint8_t counter[4] = {
        static_cast<uint8_t>(blockIndex >> 24), static_cast<uint8_t>(blockIndex >> 16),
        static_cast<uint8_t>(blockIndex >> 8), static_cast<uint8_t>(blockIndex)};
    Sha256Digest u = prf.Mac(salt, saltSize, counter, sizeof counter);
    Sha256Digest t = u;
    // Starts at 1 because the salted call above was the first iteration.
    for (uint32_t i = 1; i < iterations; ++i) {
      u = prf.Mac(u.data(), u.size());
      for (size_t k = 0; k < t.size(); ++k) t[k] ^= u[k];
    }
    size_t take = dkLen - derived.size() < t.size() ? dkLen - derived.size() : t.size();
    derived.insert(derived.end(), t.begin(), t.begin() + take);
    WipeBytes(u.data(), u.size());
    WipeBytes(t.data(), t.size());
  }
  return derived;
}
