// The start-up's own texts. UTF-8 here; the start-up's library calls tarvik_cp1251_texts, so they
// are Windows-1251 bytes in the program.
#pragma once

namespace app_text {

// The company's key under Software in the registry.
constexpr char kCompanyKey[] = "MIRAD LTD";

// The failed rights check.
constexpr char kNoRights[] = "Не имеешь правов таких ...";
constexpr char kNoRightsCaption[] = "Облом";

// The box of a missing registration entry point.
constexpr char kInformationCaption[] = "Информация";

// A failed copy and a failed registration, each followed by the file name.
constexpr char kCopyFailed[] = "Ошибка копирования ";
constexpr char kRegistrationFailed[] = "Ошибка регистрации библиотеки ";

// The engine could not start; the engine's reason follows.
constexpr char kEngineFailed[] = "Ядро базы данных не запускается.";

// The engine's start: no temporary folder (the system's error code follows), and a probe file
// that read back otherwise than written (its path follows).
constexpr char kNoTempFolder[] = "Нет временной папки: ";
constexpr char kReadBackDiffers[] = "Прочитано не то, что записано: ";

}  // namespace app_text
