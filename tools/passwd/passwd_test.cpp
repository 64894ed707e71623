// Tests of the hash primitives against their published vectors, of the record format, of the
// UTF-8 to cp1251 conversion, and of the tool end to end.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "sha256.h"
#include "tests/dialogs/fixtures/admin_fixture.h"
#include "admin_secret/admin_secret.h"

namespace {

template <typename Bytes>
std::string Hex(const Bytes& b) {
  // Bytes may be a digest array or a vector, as the code needs nothing but data() and size().
  return ToHex(b.data(), b.size());
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Binary mode keeps line breaks as they are on disk. A file that can't be opened reads as an empty
// string, so a missing record shows up as a failed parse or comparison in the calling test.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The lengths 0, 3, 56, 112 and 1000000 bytes reach different paths. 56 is the first length whose
// padding needs a second block, and the million bytes go through Compress straight from the
// caller's memory, 15625 blocks with none left over.
TEST(Sha256, MatchesNistVectors) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {Repeat('a', 1000000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // Comparing hex text and not raw bytes makes a failure print both digests in readable form.
    EXPECT_EQ(Hex(Sha256(c.message.data(), c.message.size())), c.digest)
        << "message of " << c.message.size() << " bytes";
  }
}

// Every way of feeding a message in two pieces gives the one-piece digest; the pieces cross
// the 55/56/64-byte edges where the padding changes shape.
TEST(Sha256, IncrementalEqualsOneShot) {
  std::string message;
  // Byte i is i * 7 + 3 modulo 256. As 7 is odd, the 200 bytes all differ, so a byte dropped,
  // doubled or moved at a split changes the hashed message.
  for (int i = 0; i < 200; ++i) message += static_cast<char>(i * 7 + 3);
  for (size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 200}) {
    Sha256Digest expected = Sha256(message.data(), length);
    // The split runs from 0 to length inclusive, so an empty first piece and an empty second piece
    // are both tried. Over all lengths that makes 882 splits.
    for (size_t split = 0; split <= length; ++split) {
      CSha256 hash;
      hash.Update(message.data(), split);
      hash.Update(message.data() + split, length - split);
      ASSERT_EQ(Hex(hash.Final()), Hex(expected)) << "length " << length << " split " << split;
    }
  }
  // Final must leave the object as if newly built. If the state, the buffered count or the bit
  // count of "garbage" survived, the digest of "abc" would come out different.
  CSha256 reused;
  reused.Update("garbage", 7);
  reused.Final();
  reused.Update("abc", 3);
  EXPECT_EQ(Hex(reused.Final()), Hex(Sha256("abc", 3)));
}

TEST(HmacSha256, MatchesRfc4231) {
  // The 25-byte key holds the bytes 1 to 25.
  std::string key4;
  for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
  struct Case {
    std::string key, data;
    const char* mac;
  } cases[] = {
      {Repeat('\x0b', 20), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {Repeat('\xaa', 20), Repeat('\xdd', 50),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {key4, Repeat('\xcd', 50),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {Repeat('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {Repeat('\xaa', 131),
       "This is a test using a larger than block-size key and a larger than block-size data. The "
       "key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  // Keys of 4, 20 and 25 bytes are padded with zeros to the 64-byte block, while the two of 131
  // bytes are first hashed down to 32. Both branches of the HMAC key setup are therefore covered.
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(HmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size())), c.mac)
        << "key of " << c.key.size() << " bytes";
  }
}

// The output lengths matter as much as the iteration counts: 64 bytes need two whole blocks, 40
// need one block and 8 bytes of a second, and 16 cut the first block short. The last case gives
// its string lengths explicitly, since a plain literal would end at the embedded NUL.
TEST(Pbkdf2HmacSha256, MatchesPublishedVectors) {
  struct Case {
    std::string password, salt;
    uint32_t iterations;
    size_t length;
    const char* key;
  } cases[] = {
      // RFC 7914, section 11.
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d7"
       "7ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000, 64,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c"
       "9b3176a272bdebba1d078478f62b397f33c8d"},
      // The PBKDF2-HMAC-SHA256 vectors in the style of RFC 6070.
      {"password", "salt", 1, 32,
       "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "salt", 2, 32,
       "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"password", "salt", 4096, 32,
       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
       "89b69d0516f829893c696226650a8687"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> key = Pbkdf2HmacSha256(c.password.data(), c.password.size(), c.salt.data(),
                                                c.salt.size(), c.iterations, c.length);
    EXPECT_EQ(Hex(key), c.key) << c.iterations << " iterations";
  }
  // Zero iterations and a zero output length are not errors but give an empty key, so a caller has
  // to check its iteration count before relying on the result.
  EXPECT_TRUE(Pbkdf2HmacSha256("p", 1, "s", 1, 0, 32).empty());
  EXPECT_TRUE(Pbkdf2HmacSha256("p", 1, "s", 1, 5, 0).empty());
}

// A fixed record with recognisable bytes: the salt runs from f0 to ff, and key byte i is i * 9
// modulo 256. Byte 28 is 252 (fc) and byte 29 wraps from 261 to 05, which is how the expected line
// in the next test ends in fc050e17.
AdminSecret SampleSecret() {
  AdminSecret secret;
  secret.iterations = 200000;
  for (int i = 0; i < 16; ++i) secret.salt.push_back(static_cast<uint8_t>(0xF0 + i));
  for (size_t i = 0; i < secret.key.size(); ++i) secret.key[i] = static_cast<uint8_t>(i * 9);
  return secret;
}

TEST(AdminSecret, FormatsAndParsesBack) {
  AdminSecret secret = SampleSecret();
  std::string line = FormatAdminSecret(secret);
  EXPECT_EQ(line,
            "pbkdf2-sha256$200000$f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff$"
            "0009121b242d363f48515a636c757e879099a2abb4bdc6cfd8e1eaf3fc050e17\n");
  // One trailing line break is optional and may be LF or CRLF, so a record still parses after an
  // editor has changed its ending.
  for (std::string variant :
       {line, line.substr(0, line.size() - 1), line.substr(0, line.size() - 1) + "\r\n"}) {
    AdminSecret parsed;
    ASSERT_TRUE(ParseAdminSecret(variant, &parsed)) << variant;
    EXPECT_EQ(parsed.iterations, secret.iterations);
    EXPECT_EQ(parsed.salt, secret.salt);
    EXPECT_EQ(parsed.key, secret.key);
  }
  // Parsing takes upper-case hex although formatting writes lower case. This record also has an
  // 8-byte salt and 100000 iterations, both of which must be accepted; the next test refuses 7
  // bytes and 99999.
  AdminSecret upper;
  ASSERT_TRUE(ParseAdminSecret(
      "pbkdf2-sha256$100000$F0F1F2F3F4F5F6F7$0009121B242D363F48515A636C757E879099A2ABB4BDC6CFD8E1EAF"
      "3FC050E17",
      &upper));
  EXPECT_EQ(upper.salt.size(), 8u);
  EXPECT_EQ(upper.key, secret.key);
}

// Each text breaks one rule of the format: the scheme name and its case, an iteration count in
// plain digits without sign or leading zero and within bounds, an even number of valid hex digits,
// a salt neither too short (7 bytes) nor too long (80 bytes), a key of exactly 32 bytes, and
// nothing after the key but a single line break.
TEST(AdminSecret, RefusesAnythingElse) {
  const std::string salt = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
  const std::string key = "00091b242d363f48515a636c757e8790a2abb4bdc6cfd8e1eaf3fc050e172029";
  const std::string cases[] = {
      "",
      "\n",
      "pbkdf2-sha1$200000$" + salt + "$" + key,
      "PBKDF2-SHA256$200000$" + salt + "$" + key,
      "pbkdf2-sha256$$" + salt + "$" + key,
      "pbkdf2-sha256$0200000$" + salt + "$" + key,
      "pbkdf2-sha256$+200000$" + salt + "$" + key,
      "pbkdf2-sha256$999$" + salt + "$" + key,
      "pbkdf2-sha256$99999$" + salt + "$" + key,
      "pbkdf2-sha256$10000001$" + salt + "$" + key,
      "pbkdf2-sha256$99999999999$" + salt + "$" + key,
      "pbkdf2-sha256$2e5$" + salt + "$" + key,
      "pbkdf2-sha256$200000$" + salt.substr(1) + "$" + key,
      "pbkdf2-sha256$200000$" + salt.substr(0, 14) + "$" + key,
      "pbkdf2-sha256$200000$" + salt + salt + salt + salt + salt + "$" + key,
      "pbkdf2-sha256$200000$" + salt.substr(0, 30) + "g0$" + key,
      "pbkdf2-sha256$200000$$" + key,
      "pbkdf2-sha256$200000$" + salt + "$" + key.substr(2),
      "pbkdf2-sha256$200000$" + salt + "$" + key + "00",
      "pbkdf2-sha256$200000$" + salt + "$" + key + "$",
      "pbkdf2-sha256$200000$" + salt + "$" + key + " ",
      " pbkdf2-sha256$200000$" + salt + "$" + key,
      "pbkdf2-sha256$200000$" + salt + "$" + key + "\n\n",
      "pbkdf2-sha256$200000$" + salt + "$" + key + "\nsecond line",
      "pbkdf2-sha256$200000$" + salt,
  };
  // The control shows that the shared salt and key are themselves acceptable, so a refusal below
  // comes from the altered part and not from a slip in these constants.
  AdminSecret control;
  ASSERT_TRUE(ParseAdminSecret("pbkdf2-sha256$200000$" + salt + "$" + key, &control));
  for (const std::string& text : cases) {
    AdminSecret parsed = SampleSecret();
    // The count 7 is below what the parser accepts, so it can't come from a parsed record. Finding
    // it afterwards shows that a refused record didn't overwrite the caller's count.
    parsed.iterations = 7;
    EXPECT_FALSE(ParseAdminSecret(text, &parsed)) << text;
    EXPECT_EQ(parsed.iterations, 7u) << "touched by a refused record: " << text;
  }
}

TEST(AdminSecret, ConstantTimeEqualComparesEveryByte) {
  uint8_t a[32] = {}, b[32] = {};
  EXPECT_TRUE(ConstantTimeEqual(a, b, 32));
  // The first, a middle and the last byte are changed one at a time and then put back, so each
  // check sees exactly one difference. This tests the result, not the timing.
  for (size_t i : {0, 15, 31}) {
    b[i] = 1;
    EXPECT_FALSE(ConstantTimeEqual(a, b, 32)) << i;
    b[i] = 0;
  }
  // Two empty ranges count as equal, so callers must make sure that the length they pass isn't
  // zero.
  EXPECT_TRUE(ConstantTimeEqual(a, b, 0));
}

// The tool as a deployer runs it.
class PasswdTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array. Each test gets its own folder and can't see another's files.
    char pattern[] = "/tmp/tarvik-passwd-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_file = m_dir + "/tarvik.admin";
  }
  void TearDown() override {
    std::string command = "rm -rf '" + m_dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // Runs the tool with `input` on its standard input; returns its exit status.
  int Run(const std::string& input, const std::string& args) {
    std::string inputPath = m_dir + "/input";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it as standard input.
    std::ofstream(inputPath, std::ios::binary) << input;
    // The arguments go through the shell unquoted, so callers put quotes round any path in them.
    std::string command = std::string("'") + TARVIK_PASSWD_EXE + "' " + args + " < '" + inputPath +
                          "' > '" + m_dir + "/stdout' 2> '" + m_dir + "/stderr'";
    int status = std::system(command.c_str());
    m_stderr = ReadFile(m_dir + "/stderr");
    // std::system returns a wait status, not an exit code. A tool ended by a signal gives -1,
    // which no expected status matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Parses the written file and checks that `cp1251` is its password and `other` is not.
  void ExpectRecordFor(const std::string& cp1251, const std::string& other = "x") {
    AdminSecret secret;
    // A failed assertion here leaves only this helper; the calling test carries on.
    ASSERT_TRUE(ParseAdminSecret(ReadFile(m_file), &secret)) << ReadFile(m_file);
    // The key is derived again with the record's own salt and iteration count, so the check holds
    // for whatever the tool chose at random or took from its options.
    auto derive = [&](const std::string& text) {
      return Pbkdf2HmacSha256(text.data(), text.size(), secret.salt.data(), secret.salt.size(),
                              secret.iterations, secret.key.size());
    };
    std::vector<uint8_t> want(secret.key.begin(), secret.key.end());
    EXPECT_EQ(derive(cp1251), want);
    // The second password must not match, which catches a tool that changed or cut the text before
    // hashing it.
    EXPECT_NE(derive(other), want);
  }

  std::string m_dir, m_file, m_stderr;
};

TEST_F(PasswdTool, WritesAHashedRecordReadableByItsOwnerOnly) {
  ASSERT_EQ(Run(std::string(kFixturePasswordUtf8) + "\n", "'" + m_file + "'"), 0) << m_stderr;
  ExpectRecordFor(kFixturePassword,
                  "\xE6\xE8\xE3\xF3\xEB\xB8\xE2\xF1\xEA\xEE\xE5\x20\xF1\xE2"
                  "\xE5\xF2\xEB\xEE\xE5");
  // rfind with position 0 can match only at the start, so this is a prefix test. It also pins
  // 200000 as the count used when no option is given.
  std::string content = ReadFile(m_file);
  EXPECT_EQ(content.rfind("pbkdf2-sha256$200000$", 0), 0u) << content;
  EXPECT_EQ(content.find(kFixturePasswordUtf8), std::string::npos);
  EXPECT_EQ(content.find(kFixturePassword), std::string::npos);
  EXPECT_EQ(content.find("\xC6\xE8\xE3"), std::string::npos);
  struct stat info;
  ASSERT_EQ(stat(m_file.c_str(), &info), 0);
  // The permission bits must be exactly 0600, whatever umask the test runs under.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Run("x\n", "--help"), 0);
  EXPECT_NE(ReadFile(m_dir + "/stdout").find("usage: tarvik-passwd"), std::string::npos);
}

// The wrong password tried for each case is the right one without its first character. For " lead
// and trail " this shows that the leading blank counts, and for the 4096 letters that a password
// one shorter fails. The line break isn't counted towards the limit, so 4096 letters plus CRLF
// still pass.
TEST_F(PasswdTool, KeepsBlanksAndCaseAndDropsOnlyTheLineBreak) {
  struct Case {
    std::string input, password;
  } cases[] = {
      {" lead and trail \n", " lead and trail "},
      {"CRLF line\r\n", "CRLF line"},
      {"no line break", "no line break"},
      {"MiXeD", "MiXeD"},
      {std::string(4096, 'L') + "\r\n", std::string(4096, 'L')},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.input, "--iterations 100000 '" + m_file + "'"), 0) << m_stderr;
    ExpectRecordFor(c.password, c.password.substr(1));
  }
  // With --cp1251 the input bytes are hashed unchanged. Without it these three would be refused,
  // since they don't form valid UTF-8.
  ASSERT_EQ(Run("\xC6\xE8\xE3\n", "--cp1251 --iterations 100000 '" + m_file + "'"), 0);
  ExpectRecordFor("\xC6\xE8\xE3");
  EXPECT_EQ(ReadFile(m_file).rfind("pbkdf2-sha256$100000$", 0), 0u);
}

// Password and iteration count are the same in both runs, so the records can differ only through a
// new salt and the key derived from it.
TEST_F(PasswdTool, SaltsEveryRecordAfresh) {
  ASSERT_EQ(Run("same\n", "--iterations 100000 '" + m_file + "'"), 0);
  std::string first = ReadFile(m_file);
  ASSERT_EQ(Run("same\n", "--iterations 100000 '" + m_file + "'"), 0);
  EXPECT_NE(ReadFile(m_file), first);
}

TEST_F(PasswdTool, RefusesAndLeavesTheOldFileAlone) {
  ASSERT_EQ(Run("old password\n", "'" + m_file + "'"), 0);
  // Every refusal below is compared with this content, so a run that emptied, removed or rewrote
  // the file before finding the error would fail.
  const std::string before = ReadFile(m_file);
  struct Case {
    std::string input, args;
    int status;
    const char* reason;
  } cases[] = {
      {"\n", "", 1, "empty"},
      {"", "", 1, "empty"},
      {"one\ntwo\n", "", 1, "more than one line"},
      {"tab\there\n", "", 1, "control character"},
      {"\xC3\xA4rger\n", "", 1, "U+00E4"},
      {"\xE0\xE1\n", "", 1, "not valid UTF-8"},
      {std::string(4097, 'a') + "\n", "", 1, "longer than 4096 bytes"},
      {std::string(100000, 'a'), "", 1, "longer than 4096 bytes"},
      {"fine\n", "--iterations 99999", 2, "--iterations"},
      {"fine\n", "--iterations ten", 2, "--iterations"},
      {"fine\n", "--bogus", 2, "usage"},
  };
  // Status 1 stands for a password that can't be used and 2 for a wrong command line. U+00E4 is
  // well-formed UTF-8 but has no place in cp1251, so it gets a different message from the
  // malformed bytes. 4097 letters are one above the limit, and 100000 without a line break show
  // that the limit also holds for an unfinished line.
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.input, c.args + " '" + m_file + "'"), c.status) << c.reason;
    EXPECT_NE(m_stderr.find(c.reason), std::string::npos) << m_stderr;
    EXPECT_EQ(ReadFile(m_file), before) << c.reason;
  }
  EXPECT_EQ(Run("fine\n", ""), 2);
  // The folder doesn't exist, so creating the temporary file beside the target already fails. This
  // is status 1, as the command line itself is in order.
  std::string missing = m_dir + "/no/such/folder/tarvik.admin";
  EXPECT_EQ(Run("fine\n", "'" + missing + "'"), 1);
  EXPECT_NE(m_stderr.find("cannot create"), std::string::npos) << m_stderr;
  EXPECT_FALSE(Exists(missing));
}

// The checked-in record that the Windows tests verify with the system's PBKDF2 is one this tool
// wrote for the fixture password.
TEST(PasswdFixture, IsARecordOfTheFixturePassword) {
  AdminSecret secret;
  ASSERT_TRUE(ParseAdminSecret(ReadFile(TARVIK_ADMIN_FIXTURE), &secret));
  // sizeof counts the terminating NUL of the array, hence the minus one; with the NUL included,
  // the derived key would be a different one.
  std::vector<uint8_t> key =
      Pbkdf2HmacSha256(kFixturePassword, sizeof kFixturePassword - 1, secret.salt.data(),
                       secret.salt.size(), secret.iterations, secret.key.size());
  EXPECT_TRUE(ConstantTimeEqual(key.data(), secret.key.data(), key.size()));
  EXPECT_EQ(secret.iterations, 200000u);
}

}  // namespace
