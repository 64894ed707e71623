// The nine modules of the program's DLL folder, as the build makes them: what each exports, that
// registration succeeds, the version resource that names it a stand-in, and a first and a later
// start on them.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "app/directory_app.h"
#include "framework/msgbox.h"
#include "tests/app/app_fixture.h"
#include "tests/app/test_support.h"

namespace apptest {
namespace {

std::string ShippedFolder() { return ExeFolder() + "\\" TARVIK_DLL_FOLDER_FROM_TESTS; }

// The names a loaded module exports, read from its export directory.
std::vector<std::string> ExportedNames(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  // The headers of this process's own kind (PE32 or PE32+): the module was loaded into it.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (entry.VirtualAddress == 0 || entry.Size == 0) return names;
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* offsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.push_back(reinterpret_cast<const char*>(base + offsets[i]));
  }
  return names;
}

std::string VersionString(const std::vector<char>& block, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  std::string path = std::string("\\StringFileInfo\\040904b0\\") + name;
  if (!::VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
      value == nullptr) {
    return "<none>";
  }
  return std::string(value, std::strlen(value));
}

using RuntimeModulesTest = AppTest;

TEST_F(RuntimeModulesTest, EachLoadsFromACopyAndExportsOnlyWhatItsRegistrationNeeds) {
  MakeFolders(m_scratch + "\\copies");
  for (const char* name : kEngineFiles) {
    SCOPED_TRACE(name);
    const std::string shipped = ShippedFolder() + "\\" + name;
    const std::string copy = m_scratch + "\\copies\\" + name;
    ASSERT_TRUE(::CopyFileA(shipped.c_str(), copy.c_str(), FALSE)) << shipped;
    HMODULE module = ::LoadLibraryA(copy.c_str());
    ASSERT_NE(module, nullptr) << ::GetLastError();
    std::vector<std::string> expected;
    if (IsSelfRegistered(name)) expected.push_back("DllRegisterServer");
    EXPECT_EQ(ExportedNames(module), expected);
    auto* registration = reinterpret_cast<HRESULT(WINAPI*)()>(
        reinterpret_cast<void*>(::GetProcAddress(module, "DllRegisterServer")));
    EXPECT_EQ(registration != nullptr, IsSelfRegistered(name));
    if (registration != nullptr) {
      EXPECT_EQ(registration(), S_OK);
    }
    ::FreeLibrary(module);
  }
}

// File version 0.0.0.0, so that an installer of the real engine files always replaces them.
TEST_F(RuntimeModulesTest, EachSaysItIsAStandInAtVersionZero) {
  for (const char* name : kEngineFiles) {
    SCOPED_TRACE(name);
    const std::string path = ShippedFolder() + "\\" + name;
    DWORD handle = 0;
    DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_NE(size, 0u) << "no version resource";
    std::vector<char> block(size);
    ASSERT_TRUE(::GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(VersionString(block, "FileVersion"), "0.0.0.0");
    EXPECT_EQ(VersionString(block, "OriginalFilename"), name);
    const std::string description = VersionString(block, "FileDescription");
    EXPECT_NE(description.find("stand-in for " + std::string(name)), std::string::npos)
        << description;
    EXPECT_NE(description.find("tarvik.exe"), std::string::npos) << description;
  }
}

// The first start copies and registers all nine without a word; a later one finds them present
// and needs no DLL folder at all.
TEST_F(RuntimeModulesTest, FirstStartInstallsThemSilentlyAndLaterStartsFindThem) {
  MakeFolders(m_dllFolder);
  for (const char* name : kEngineFiles) {
    ASSERT_TRUE(::CopyFileA((ShippedFolder() + "\\" + name).c_str(),
                            (m_dllFolder + "\\" + name).c_str(), FALSE));
  }
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "later start");
    CMessageBoxRecorder boxes;
    CDirectoryApp app;
    app.ProvisionDatabaseRuntime();
    EXPECT_EQ(Describe(boxes.Boxes()), Describe({}));
    for (const char* name : kEngineFiles) {
      EXPECT_EQ(ReadWholeFile(Destination(name)), ReadWholeFile(ShippedFolder() + "\\" + name))
          << name;
    }
    RemoveTree(m_dllFolder);
  }
}

}  // namespace
}  // namespace apptest
