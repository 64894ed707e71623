# Turns a UTF-8 source whose Russian texts are written as themselves into
# one whose every Russian letter (and the few other characters of
# Windows-1251 that the texts use) is that code page's byte as an octal
# escape, at configure time, into the build tree. Octal escapes never take
# more than three digits, so a digit after a letter stays a digit. Any other
# character outside ASCII stops the configure. Unlike -fexec-charset, this
# gives the same bytes with every compiler, clang included.
#
#   tarvik_cp1251_source(<utf-8 source> <generated source>)

set(_tarvik_cp1251_table
  А 300 Б 301 В 302 Г 303 Д 304 Е 305 Ж 306 З 307 И 310 Й 311 К 312 Л 313 М 314 Н 315
  О 316 П 317 Р 320 С 321 Т 322 У 323 Ф 324 Х 325 Ц 326 Ч 327 Ш 330 Щ 331 Ъ 332 Ы 333
  Ь 334 Э 335 Ю 336 Я 337 а 340 б 341 в 342 г 343 д 344 е 345 ж 346 з 347 и 350 й 351
  к 352 л 353 м 354 н 355 о 356 п 357 р 360 с 361 т 362 у 363 ф 364 х 365 ц 366 ч 367
  ш 370 щ 371 ъ 372 ы 373 ь 374 э 375 ю 376 я 377 Ё 250 ё 270 № 271 « 253 » 273 — 227
  – 226 … 205
)

function(tarvik_cp1251_source in out)
  file(READ "${in}" text)
  list(LENGTH _tarvik_cp1251_table n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET _tarvik_cp1251_table ${i} char)
    list(GET _tarvik_cp1251_table ${j} octal)
    string(REPLACE "${char}" "\\${octal}" text "${text}")
  endforeach()
  string(REGEX MATCH "[^\t\r\n -~]+" stray "${text}")
  if(stray)
    message(FATAL_ERROR "${in}: '${stray}' has no Windows-1251 byte here")
  endif()
  file(WRITE "${out}.tmp" "${text}")
  configure_file("${out}.tmp" "${out}" COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${in}")
endfunction()
