// Profile strings: written and read back under HKCU\Software\<company>\<exe name>\<section>,
// exactly where another program (or a later start) finds them; missing values read as the
// default; the machine-wide default under HKLM fills in where the user has no value.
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

// The machine-wide default under HKEY_LOCAL_MACHINE, as an installer writes it for every user:
// taken where the user has no value of their own, never over one.
class MachineDefaultTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, (AppKeyPath() + "\\" + kSection).c_str());
  }
  void TearDown() override {
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, (AppKeyPath() + "\\" + kSection).c_str());
    ::SetEnvironmentVariableA("TARVIK_TEST_HOME", nullptr);
    ProfileTest::TearDown();
  }
  static void SetMachine(const char* entry, DWORD type, const std::string& text) {
    HKEY key = nullptr;
    const std::string path = AppKeyPath() + "\\" + kSection;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(key, entry, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
};

TEST_F(MachineDefaultTest, TheUsersOwnValueWinsAndTheMachinesFillsIn) {
  ::SetEnvironmentVariableA("TARVIK_TEST_HOME", kCyrillicPath.c_str());
  struct Case {
    const char* what;
    const char* user;   // null: no value of the user's
    DWORD machineType;  // 0: no machine-wide value
    std::string machine;
    std::string read;
  };
  const Case cases[] = {
      {"neither", nullptr, 0, "", ""},
      {"the user's only", "D:\\own", 0, "", "D:\\own"},
      {"the machine's only", nullptr, REG_SZ, "\\\\server\\share\\tarvik",
       "\\\\server\\share\\tarvik"},
      {"the user's over the machine's", "D:\\own", REG_SZ, "\\\\server\\share", "D:\\own"},
      // An empty value names no folder: the machine's is taken.
      {"an empty value of the user's", "", REG_SZ, "\\\\server\\share", "\\\\server\\share"},
      {"expanded for the user", nullptr, REG_EXPAND_SZ, "%TARVIK_TEST_HOME%\\Tarvik",
       kCyrillicPath + "\\Tarvik"},
      {"plain text is not expanded", nullptr, REG_SZ, "%TARVIK_TEST_HOME%\\Tarvik",
       "%TARVIK_TEST_HOME%\\Tarvik"},
      {"an unknown name stays", nullptr, REG_EXPAND_SZ, "C:\\%TARVIK_NO_SUCH%\\x",
       "C:\\%TARVIK_NO_SUCH%\\x"},
      {"a machine's number is no folder", nullptr, REG_DWORD, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, (AppKeyPath() + "\\" + kSection).c_str());
    ASSERT_TRUE(app.WriteProfileString(kSection, "PhonesPath", c.user));
    if (c.machineType == REG_DWORD) {
      HKEY key = nullptr;
      const std::string path = AppKeyPath() + "\\" + kSection;
      ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                ERROR_SUCCESS);
      const DWORD number = 7;
      ::RegSetValueExA(key, "PhonesPath", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                       sizeof(number));
      ::RegCloseKey(key);
    } else if (c.machineType != 0) {
      SetMachine("PhonesPath", c.machineType, c.machine);
    }
    EXPECT_EQ(app.GetProfileStringOrMachineDefault(kSection, "PhonesPath"), c.read);
    // The user's own value is never changed by reading: the machine's is not copied into it.
    std::string raw;
    EXPECT_EQ(ReadRaw(kSection, "PhonesPath", &raw), c.user != nullptr);
    if (c.user) {
      EXPECT_EQ(raw, c.user);
    }
  }
}

TEST_F(MachineDefaultTest, OneValuesDefaultIsNotAnothers) {
  SetMachine("PhonesPath", REG_SZ, "\\\\server\\city");
  EXPECT_EQ(app.GetProfileStringOrMachineDefault(kSection, "FavoritPath"), "");
  EXPECT_EQ(app.GetProfileStringOrMachineDefault(kSection, "PhonesPath"), "\\\\server\\city");
}

TEST_F(MachineDefaultTest, AProfileInAnIniFileHasNoMachineDefault) {
  SetMachine("PhonesPath", REG_SZ, "\\\\server\\city");
  app.SetRegistryKey("");
  EXPECT_EQ(app.GetProfileStringOrMachineDefault(kSection, "PhonesPath"), "");
  app.SetRegistryKey(kCompany);
  EXPECT_EQ(app.GetProfileStringOrMachineDefault(kSection, "PhonesPath"), "\\\\server\\city");
}

}  // namespace
