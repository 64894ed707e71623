// The Windows half of the release's tests (archive_test.sh, msi_test.sh): it runs in the same
// Wine prefix and display as the installed program and does what a user would.
//
//   release_driver version FILE A.B.C.D   the file version of FILE's version resource is A.B.C.D
//   release_driver tables FOLDER           writes phones.dbf and users.dbf into FOLDER
//   release_driver drive PASSWORD WRONG    the running program's main window comes up with no
//                                          box beside it; in the settings, DECRYPT of the
//                                          favourites is refused with WRONG and done with
//                                          PASSWORD, which a box confirms (one row); then the
//                                          program is closed
//   release_driver check FOLDER            users.dbf in FOLDER was converted exactly once
//   release_driver opened CITY FAVOURITES  the running program's main window comes up with no
//                                          box beside it, its count field saying CITY rows; its
//                                          favourites view says FAVOURITES rows; the city view
//                                          is shown again, and the program is left running
//   release_driver close                   the running program's main window is closed
//   release_driver box TEXT                a box saying TEXT comes up (of any program); it is
//                                          closed with its OK, and what it said is printed
//
// Passwords are given in UTF-8 and typed as the prompt hands them over, in Windows-1251.
// Status 0 when all is as expected; otherwise 1 with the reason on standard error.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <shellapi.h>

#include "data/record/record.h"
#include "engine/dao.h"
#include "engine/env.h"
#include "engine/table.h"
#include "res/resource.h"
#include "tools/cp1251/cp1251.h"

namespace {

// The one favourites row; the test sees it converted once by DECRYPT.
const char kName[] = "ПЕТРОВ П.П.";
const char kPhone[] = "2512345";

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "release_driver: %s\n", why.c_str());
  std::fflush(stderr);
  ExitProcess(1);
}

std::string Cp1251(const std::string& utf8) {
  std::string out, error;
  if (!cp1251::FromUtf8(utf8, &out, &error)) Fail("not Windows-1251: " + error);
  return out;
}

std::string Utf8(const std::string& bytes) { return cp1251::ToUtf8(bytes); }

// The arguments, from the system's Unicode command line.
std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) Fail("no command line");
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) {
    std::string utf8;
    for (const wchar_t* p = wide[i]; *p; ++p) cp1251::AppendUtf8(static_cast<char16_t>(*p), &utf8);
    args.push_back(utf8);
  }
  LocalFree(wide);
  return args;
}

int Version(const std::string& file, const std::string& want) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  if (size == 0) Fail(file + " has no version resource (error " + std::to_string(GetLastError()) + ")");
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(file.c_str(), 0, size, block.data())) Fail("cannot read the version of " + file);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
      length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD) {
    Fail(file + " has a version resource without a fixed file version");
  }
  char got[64];
  std::snprintf(got, sizeof got, "%lu.%lu.%lu.%lu", fixed->dwFileVersionMS >> 16,
                fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
                fixed->dwFileVersionLS & 0xFFFF);
  if (want != got) Fail(file + " has file version " + got + ", not " + want);
  std::printf("%s: version %s\n", file.c_str(), got);
  return 0;
}

void CreateTable(const std::string& folder, const char* file, bool info,
                 const std::vector<std::vector<std::string>>& rows) {
  std::vector<tarvik::FieldDesc> fields;
  const std::pair<const char*, uint32_t> shape[] = {
      {"PHONES", 8}, {"USERS", 14}, {"STREET", 30}, {"HOUSE", 7}, {"ROOM", 6}, {"INFO", 254}};
  for (const auto& f : shape) {
    if (!info && std::string(f.first) == "INFO") continue;
    tarvik::FieldDesc d;
    d.name = f.first;
    d.length = f.second;
    fields.push_back(d);
  }
  std::unique_ptr<tarvik::Table> table;
  tarvik::Status s = tarvik::Table::Create(tarvik::Env::Default(), folder + "\\" + file, fields, &table);
  if (!s.ok()) Fail(std::string("cannot create ") + file + ": " + Utf8(s.message()));
  table.reset();
  CDaoDatabase db;
  db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, (std::string("SELECT * FROM ") + (info ? "USERS" : "PHONES")).c_str());
  for (const auto& row : rows) {
    set.AddNew();
    for (size_t i = 0; i < row.size(); ++i) set.SetFieldValue(fields[i].name.c_str(), row[i].c_str());
    set.Update();
  }
}

// Both tables, telephone and name stored scrambled as the program keeps them.
int Tables(const std::string& folder) {
  auto stored = [](const std::string& plain) {
    std::string s = Cp1251(plain);
    ScrambleField(s);
    return s;
  };
  CreateTable(folder, "phones.dbf", false,
              {{stored("2512345"), stored("ИВАНОВ И.И."), Cp1251("ЛЕНИНА"), "12", "5"},
               {stored("654321"), stored("СИДОРОВА А.Б."), Cp1251("МИРА"), "1", ""}});
  CreateTable(folder, "users.dbf", true,
              {{stored(kPhone), stored(kName), Cp1251("ЛЕНИНА"), "12", "5", Cp1251("друг")}});
  std::printf("tables written into %s\n", folder.c_str());
  return 0;
}

BOOL CALLBACK AddVisible(HWND hwnd, LPARAM list) {
  if (IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

// Visible top-level windows.
std::vector<HWND> TopWindows() {
  std::vector<HWND> found;
  EnumWindows(AddVisible, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string Describe(HWND hwnd) {
  char caption[256] = {};
  GetWindowTextA(hwnd, caption, sizeof caption);
  std::string text = "\"" + Utf8(caption) + "\"";
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char line[512] = {};
    GetWindowTextA(child, line, sizeof line);
    if (line[0]) text += " [" + Utf8(line) + "]";
  }
  return text;
}

// Waits up to `seconds` for a visible top-level window that has a child with id `control`.
HWND WaitForWindowWith(int control, const char* what, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    for (HWND hwnd : TopWindows()) {
      if (GetDlgItem(hwnd, control)) return hwnd;
    }
    Sleep(100);
  }
  std::string seen;
  for (HWND hwnd : TopWindows()) seen += " " + Describe(hwnd);
  Fail(std::string(what) + " did not appear within " + std::to_string(seconds) + " s; visible:" +
       (seen.empty() ? " nothing" : seen));
}

void WaitGone(HWND hwnd, const char* what, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) return;
    Sleep(100);
  }
  Fail(std::string(what) + " did not close within " + std::to_string(seconds) + " s");
}

// Waits until the window's thread has handled everything posted before (the conversion runs
// inside the settings dialog's handler, on the program's one thread).
void WaitIdle(HWND hwnd, int seconds) {
  DWORD_PTR ignored;
  if (!SendMessageTimeoutA(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, seconds * 1000, &ignored)) {
    Fail("the program did not answer within " + std::to_string(seconds) + " s");
  }
}

void Press(HWND dialog, int control) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
}

// One click of the favourites' DECRYPT, answered with `password`.
void DecryptFavorites(HWND settings, const std::string& password) {
  Press(settings, IDC_DECRYPT_FAVORITES);
  HWND prompt = WaitForWindowWith(IDC_PASSWORD, "the password prompt", 20);
  if (!SetDlgItemTextA(prompt, IDC_PASSWORD, Cp1251(password).c_str())) {
    Fail("cannot type into the password prompt");
  }
  Press(prompt, IDOK);
  WaitGone(prompt, "the password prompt", 20);
  WaitIdle(settings, 60);
}

std::string CountShown(HWND main) {
  char text[32] = {};
  GetDlgItemTextA(main, IDC_TOTAL, text, sizeof text);
  return text;
}

// The main window, once start-up is over and nothing else is on the screen.
HWND MainWindowAlone() {
  HWND main = WaitForWindowWith(IDC_SETTINGS, "the main window", 90);
  WaitIdle(main, 60);
  Sleep(1000);
  for (HWND hwnd : TopWindows()) {
    if (hwnd != main) Fail("a window beside the main one: " + Describe(hwnd));
  }
  return main;
}

int Opened(const std::string& city, const std::string& favourites) {
  HWND main = MainWindowAlone();
  if (CountShown(main) != city) {
    Fail("the city view counts \"" + CountShown(main) + "\" rows, not " + city + ": " +
         Describe(main));
  }
  Press(main, IDC_SHOW_FAVORITES);
  WaitIdle(main, 20);
  if (CountShown(main) != favourites) {
    Fail("the favourites view counts \"" + CountShown(main) + "\" rows, not " + favourites);
  }
  Press(main, IDC_SHOW_CITY);
  WaitIdle(main, 20);
  std::printf("the program opened %s city rows and %s favourites\n", city.c_str(),
              favourites.c_str());
  return 0;
}

int Box(const std::string& text) {
  for (int i = 0; i < 1200; ++i) {
    for (HWND hwnd : TopWindows()) {
      const std::string said = Describe(hwnd);
      if (said.find(text) == std::string::npos) continue;
      std::printf("a box said: %s\n", said.c_str());
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      WaitGone(hwnd, "the box", 20);
      return 0;
    }
    Sleep(100);
  }
  std::string seen;
  for (HWND hwnd : TopWindows()) seen += " " + Describe(hwnd);
  Fail("no box said \"" + text + "\" within 120 s; visible:" + (seen.empty() ? " nothing" : seen));
}

int Close() {
  HWND main = WaitForWindowWith(IDC_SETTINGS, "the main window", 30);
  Press(main, IDCANCEL);
  WaitGone(main, "the main window", 30);
  return 0;
}

int Drive(const std::string& password, const std::string& wrong) {
  HWND main = MainWindowAlone();
  Press(main, IDC_SETTINGS);
  HWND settings = WaitForWindowWith(IDC_DECRYPT_FAVORITES, "the settings dialog", 20);
  DecryptFavorites(settings, wrong);
  // A refusal may be told in a box; it is closed as a user would, with its OK.
  for (int i = 0; i < 50; ++i) {
    HWND box = nullptr;
    for (HWND hwnd : TopWindows()) {
      if (hwnd != main && hwnd != settings) box = hwnd;
    }
    if (box) {
      std::printf("the wrong password was refused: %s\n", Describe(box).c_str());
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      WaitGone(box, "the refusal box", 20);
      break;
    }
    Sleep(100);
  }
  WaitIdle(settings, 20);
  DecryptFavorites(settings, password);
  // The conversion ends with a box saying how many rows it converted, closed with its OK.
  HWND done = nullptr;
  for (int i = 0; i < 200 && !done; ++i) {
    for (HWND hwnd : TopWindows()) {
      if (hwnd != main && hwnd != settings) done = hwnd;
    }
    if (!done) Sleep(100);
  }
  if (!done) Fail("no box said how many rows the conversion converted");
  const std::string said = Describe(done);
  if (said.find("Преобразовано строк: 1.") == std::string::npos) {
    Fail("the box after the conversion: " + said);
  }
  std::printf("the conversion said: %s\n", said.c_str());
  PostMessageA(done, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  WaitGone(done, "the conversion's box", 20);
  for (HWND hwnd : TopWindows()) {
    if (hwnd != main && hwnd != settings) Fail("a box after the conversion: " + Describe(hwnd));
  }
  Press(settings, IDCANCEL);
  WaitGone(settings, "the settings dialog", 20);
  Press(main, IDCANCEL);
  WaitGone(main, "the main window", 30);
  std::printf("the program started with no box and took the password\n");
  return 0;
}

// After one DECRYPT the stored telephone and name are the plain ones; with none they are still
// scrambled, and with two (a wrong password let through as well) they are shifted once more.
int Check(const std::string& folder) {
  CDaoDatabase db;
  db.Open(folder.c_str(), true, true, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, "SELECT * FROM USERS");
  if (set.GetRecordCount() != 1) Fail("users.dbf should hold one row");
  set.MoveFirst();
  const std::string phone = set.GetFieldValue("phones").text;
  const std::string name = set.GetFieldValue("users").text;
  if (phone != Cp1251(kPhone) || name != Cp1251(kName)) {
    Fail("users.dbf holds \"" + Utf8(phone) + "\", \"" + Utf8(name) + "\" instead of the plain \"" +
         kPhone + "\", \"" + kName + "\": the DECRYPT did not run exactly once");
  }
  std::printf("users.dbf was converted once\n");
  return 0;
}

}  // namespace

int main() {
  std::vector<std::string> args = Arguments();
  try {
    if (args.size() == 4 && args[1] == "version") return Version(args[2], args[3]);
    if (args.size() == 3 && args[1] == "tables") return Tables(args[2]);
    if (args.size() == 4 && args[1] == "drive") return Drive(args[2], args[3]);
    if (args.size() == 3 && args[1] == "check") return Check(args[2]);
    if (args.size() == 4 && args[1] == "opened") return Opened(args[2], args[3]);
    if (args.size() == 2 && args[1] == "close") return Close();
    if (args.size() == 3 && args[1] == "box") return Box(args[2]);
  } catch (const CDaoException& e) {
    Fail("engine: " + Utf8(e.m_strDescription));
  }
  std::fprintf(stderr,
               "usage: release_driver version FILE A.B.C.D | tables FOLDER | drive PASSWORD WRONG"
               " | check FOLDER | opened CITY FAVOURITES | close | box TEXT\n");
  return 2;
}
