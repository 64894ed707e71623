// The start-up's own texts, cp1251 bytes.
#pragma once

#define TARVIK_COMPANY_KEY "MIRAD LTD"

// "Не имеешь правов таких ..." / "Облом": the failed rights check.
#define TARVIK_TEXT_NO_RIGHTS \
  "\xCD\xE5 \xE8\xEC\xE5\xE5\xF8\xFC \xEF\xF0\xE0\xE2\xEE\xE2 \xF2\xE0\xEA\xE8\xF5 ..."
#define TARVIK_CAPTION_NO_RIGHTS "\xCE\xE1\xEB\xEE\xEC"

// "Информация": the box of a missing registration entry point.
#define TARVIK_CAPTION_INFORMATION "\xC8\xED\xF4\xEE\xF0\xEC\xE0\xF6\xE8\xFF"

// "Ошибка копирования " and "Ошибка регистрации библиотеки ", each followed by the file name.
#define TARVIK_TEXT_COPY_FAILED \
  "\xCE\xF8\xE8\xE1\xEA\xE0 \xEA\xEE\xEF\xE8\xF0\xEE\xE2\xE0\xED\xE8\xFF "
#define TARVIK_TEXT_REGISTRATION_FAILED                                                        \
  "\xCE\xF8\xE8\xE1\xEA\xE0 \xF0\xE5\xE3\xE8\xF1\xF2\xF0\xE0\xF6\xE8\xE8 \xE1\xE8\xE1\xEB\xE8" \
  "\xEE\xF2\xE5\xEA\xE8 "

// "Ядро базы данных не запускается." : the engine could not start; the engine's reason follows.
#define TARVIK_TEXT_ENGINE_FAILED                                                                \
  "\xDF\xE4\xF0\xEE \xE1\xE0\xE7\xFB \xE4\xE0\xED\xED\xFB\xF5 \xED\xE5 \xE7\xE0\xEF\xF3\xF1\xEA" \
  "\xE0\xE5\xF2\xF1\xFF."
