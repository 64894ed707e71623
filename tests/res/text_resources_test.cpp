// Menus, the string table and the version resource, read back through the ANSI API and compared
// as Windows-1251 bytes.

#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "resource.h"

namespace {

struct MenuItemCase {
  UINT command;
  const char* text;  // Windows-1251
};

// The position of an entry in items is also its expected position in the popup, so reordering this
// list changes what the test demands.
struct MenuCase {
  int id;
  std::vector<MenuItemCase> items;
};

const char kEdit[] = "\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xF2\xFC";  // Редактировать

TEST(ContextMenus, FirstPopupHoldsTheCommandsInOrder) {
  // The ANSI menu calls convert the resource's text to the active code page, so under any other
  // code page the bytes could not match even if the menus were right.
  ASSERT_EQ(1251u, GetACP()) << "texts are compared in Windows-1251: run with a Russian locale";
  const MenuCase menus[] = {
      {IDR_CITY_MENU,
       {
           // Перенести в избранное
           {ID_CITY_TO_FAVORITES,
            "\xCF\xE5\xF0\xE5\xED\xE5\xF1\xF2\xE8 \xE2 "
            "\xE8\xE7\xE1\xF0\xE0\xED\xED\xEE\xE5"},
           {ID_CITY_EDIT, kEdit},
       }},
      {IDR_FAVORITES_MENU,
       {
           {ID_FAVORITES_NEW, "\xCD\xEE\xE2\xE0\xFF \xE7\xE0\xEF\xE8\xF1\xFC"},  // Новая запись
           {ID_FAVORITES_EDIT, kEdit},
           {ID_FAVORITES_DELETE, "\xD3\xE4\xE0\xEB\xE8\xF2\xFC"},  // Удалить
       }},
  };
  // The table and the resource script can share these symbols, so a renumbering would go unnoticed
  // by the run-time comparison; pinning the values here stops the build instead.
  static_assert(ID_CITY_TO_FAVORITES == 32771 && ID_CITY_EDIT == 32772, "city menu commands");
  static_assert(
      ID_FAVORITES_DELETE == 32773 && ID_FAVORITES_NEW == 32774 && ID_FAVORITES_EDIT == 32775,
      "favourites menu commands");

  for (const MenuCase& want : menus) {
    SCOPED_TRACE("menu " + std::to_string(want.id));
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(want.id));
    ASSERT_NE(nullptr, menu);
    // LoadMenuA gives the bar, whose single entry is the popup at position 0 that holds the
    // commands.
    EXPECT_EQ(1, GetMenuItemCount(menu));
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_NE(nullptr, popup);
    // The count has to match before the loop, which uses the index into items as a position in the
    // popup.
    ASSERT_EQ(static_cast<int>(want.items.size()), GetMenuItemCount(popup));
    for (std::size_t i = 0; i < want.items.size(); ++i) {
      const UINT pos = static_cast<UINT>(i);
      // GetMenuItemID returns -1 for an entry that opens a submenu, so such an entry fails here as
      // well.
      EXPECT_EQ(want.items[i].command, GetMenuItemID(popup, static_cast<int>(pos)));
      char text[128] = {};
      GetMenuStringA(popup, pos, text, sizeof text, MF_BYPOSITION);
      EXPECT_EQ(std::string(want.items[i].text), text);
      // Always enabled, never checked, plain text items.
      EXPECT_EQ(0u, GetMenuState(popup, pos, MF_BYPOSITION) &
                        (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR |
                         MF_OWNERDRAW | MF_BITMAP));
    }
    // No window owns this menu, so it must be destroyed by hand; that also destroys the popup,
    // which needs no call of its own.
    DestroyMenu(menu);
  }
}

TEST(StringTable, AboutItemText) {
  char text[64] = {};
  // LoadStringA returns the length without the terminator and 0 when the string is missing.
  ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), IDS_ABOUTBOX, text, sizeof text), 0);
  EXPECT_STREQ("&About Tarvik...", text);
  static_assert(IDS_ABOUTBOX == 101 && IDM_ABOUTBOX == 16, "About item ids");
}

// Looks a value up in the string block for language 0x0419 and code page 0x04E3, which is 1251,
// the same pair the test reads from Translation. A missing value comes back as a visible marker,
// so the comparison fails with a readable message.
std::string VersionString(const std::vector<char>& block, const char* name) {
  std::string path = std::string("\\StringFileInfo\\041904e3\\") + name;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
      !value) {
    return "<missing>";
  }
  return std::string(value, length > 0 && value[length - 1] == '\0' ? length - 1 : length);
}

TEST(VersionInfo, IsOneZeroZeroOne) {
  ASSERT_EQ(1251u, GetACP()) << "texts are compared in Windows-1251: run with a Russian locale";
  char path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));

  // VerQueryValueA returns pointers into block, so block must outlive fixed and translation.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
  // Each DWORD packs two parts of the version, the high word first: 0x00010000 is 1.0 and
  // 0x00000001 is 0.1, together 1.0.0.1.
  EXPECT_EQ(0x00010000u, fixed->dwFileVersionMS);
  EXPECT_EQ(0x00000001u, fixed->dwFileVersionLS);
  EXPECT_EQ(0x00010000u, fixed->dwProductVersionMS);
  EXPECT_EQ(0x00000001u, fixed->dwProductVersionLS);
  EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);
  // Only the bits set in dwFileFlagsMask are valid, so the others are masked off.
  EXPECT_EQ(0u, fixed->dwFileFlags & fixed->dwFileFlagsMask) << "no debug or pre-release flags";

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // One entry is two WORDs, language and then code page, so 4 bytes must be there before both are
  // read.
  ASSERT_GE(length, 4u);
  EXPECT_EQ(0x0419, translation[0]);  // Russian
  EXPECT_EQ(1251, translation[1]);

  EXPECT_EQ("1.0.0.1", VersionString(block, "FileVersion"));
  EXPECT_EQ("1.0.0.1", VersionString(block, "ProductVersion"));
  EXPECT_EQ("Tarvik", VersionString(block, "ProductName"));
  EXPECT_EQ("MIRAD LTD", VersionString(block, "CompanyName"));
  // Телефонный справочник
  EXPECT_EQ("\xD2\xE5\xEB\xE5\xF4\xEE\xED\xED\xFB\xE9 \xF1\xEF\xF0\xE0\xE2\xEE\xF7\xED\xE8\xEA",
            VersionString(block, "FileDescription"));
}

}  // namespace
