// Profile strings: written and read back under HKCU\Software\<company>\<exe name>\<section>,
// exactly where another program (or a later start) finds them; missing values read as the
// default.
#include <string>

#include <gtest/gtest.h>

#include "framework/app.h"

namespace {

const char kCompany[] = "MIRAD LTD";
const char kSection[] = "SysOptions";
// cp1251 "C:\Базы\Телефоны"
const std::string kCyrillicPath = "C:\\\xC1\xE0\xE7\xFB\\\xD2\xE5\xEB\xE5\xF4\xEE\xED\xFB";

std::string ExeBaseName() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name = path;
  name = name.substr(name.find_last_of("\\/") + 1);
  return name.substr(0, name.find_last_of('.'));
}

std::string AppKeyPath() { return std::string("Software\\") + kCompany + "\\" + ExeBaseName(); }

// Reads a value straight from the registry, not through the code under test.
bool ReadRaw(const std::string& section, const char* entry, std::string* value) {
  HKEY key;
  const std::string path = AppKeyPath() + "\\" + section;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  char data[512] = {};
  DWORD size = sizeof(data) - 1;
  DWORD type = 0;
  LONG rc = ::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  ::RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  *value = data;
  return true;
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::RegDeleteKeyA(HKEY_CURRENT_USER, (AppKeyPath() + "\\" + kSection).c_str());
    app.SetRegistryKey(kCompany);
  }
  void TearDown() override {
    ::RegDeleteKeyA(HKEY_CURRENT_USER, (AppKeyPath() + "\\" + kSection).c_str());
  }
  CWinApp app;
};

TEST_F(ProfileTest, ApplicationIsNamedAfterTheExecutable) {
  EXPECT_EQ(app.m_strAppName, ExeBaseName());
  EXPECT_EQ(std::string(AfxGetAppName()), ExeBaseName());
  EXPECT_EQ(AfxGetApp(), &app);
}

TEST_F(ProfileTest, WrittenValuesReadBackFromTheRegistryPlace) {
  struct Value {
    const char* entry;
    std::string text;
  };
  const Value values[] = {
      {"PhonesPath", kCyrillicPath},
      {"FavoritPath", "D:\\"},
      {"Empty", ""},
  };
  for (const Value& v : values) {
    ASSERT_TRUE(app.WriteProfileString(kSection, v.entry, v.text.c_str())) << v.entry;
  }
  for (const Value& v : values) {
    std::string raw;
    ASSERT_TRUE(ReadRaw(kSection, v.entry, &raw)) << v.entry;
    EXPECT_EQ(raw, v.text) << v.entry;
    EXPECT_EQ(app.GetProfileString(kSection, v.entry, "default"), v.text) << v.entry;
  }
  // Overwriting replaces the value.
  ASSERT_TRUE(app.WriteProfileString(kSection, "PhonesPath", "E:\\db"));
  EXPECT_EQ(app.GetProfileString(kSection, "PhonesPath", ""), "E:\\db");
}

TEST_F(ProfileTest, MissingValuesReadAsTheDefault) {
  // No section key at all.
  EXPECT_EQ(app.GetProfileString(kSection, "PhonesPath", ""), "");
  EXPECT_EQ(app.GetProfileString(kSection, "PhonesPath", "fallback"), "fallback");
  EXPECT_EQ(app.GetProfileString(kSection, "PhonesPath"), "");
  // The key exists, the value does not.
  ASSERT_TRUE(app.WriteProfileString(kSection, "FavoritPath", "x"));
  EXPECT_EQ(app.GetProfileString(kSection, "PhonesPath", "fallback"), "fallback");
  // A deleted value is missing again.
  ASSERT_TRUE(app.WriteProfileString(kSection, "FavoritPath", nullptr));
  EXPECT_EQ(app.GetProfileString(kSection, "FavoritPath", "gone"), "gone");
}

TEST_F(ProfileTest, ValueOfAnotherTypeReadsAsTheDefault) {
  // A number where a text is wanted, as another program might have left it.
  HKEY key = nullptr;
  const std::string path = AppKeyPath() + "\\" + kSection;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 5;
  ASSERT_EQ(::RegSetValueExA(key, "PhonesPath", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof(number)),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
  EXPECT_EQ(app.GetProfileString(kSection, "PhonesPath", "text wanted"), "text wanted");
}

}  // namespace
