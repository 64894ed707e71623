# Refuses a scramble shift that would cost people their data. Included by the top-level
# CMakeLists.txt; also runs on its own (cmake -DTARVIK_SCRAMBLE_SHIFT=... -P this file), which is
# how the build's tests try it on a table of values.
#
# The plain byte 0x20 + shift is stored as a blank, and the engine trims trailing blanks, so a
# value ending in it cannot be saved. That byte must not be one people type: no digit, and no
# letter of the Latin or the Russian alphabet (Windows-1251). A decimal value has no leading
# zero, which the compiler would read as octal.
if(NOT TARVIK_SCRAMBLE_SHIFT MATCHES "^(0[xX][0-9a-fA-F]+|0|[1-9][0-9]*)$")
  message(FATAL_ERROR "TARVIK_SCRAMBLE_SHIFT '${TARVIK_SCRAMBLE_SHIFT}' is not a number "
                      "(write it in decimal, or in hexadecimal as 0x7F)")
endif()
math(EXPR tarvik_shift "${TARVIK_SCRAMBLE_SHIFT}")
if(tarvik_shift GREATER 255)
  message(FATAL_ERROR "TARVIK_SCRAMBLE_SHIFT ${TARVIK_SCRAMBLE_SHIFT} is more than one byte (0 to 255)")
endif()
math(EXPR tarvik_blank "(0x20 + ${tarvik_shift}) % 256")
math(EXPR tarvik_blank_hex "${tarvik_blank}" OUTPUT_FORMAT HEXADECIMAL)
foreach(range "0x30;0x39;a digit" "0x41;0x5A;a Latin letter" "0x61;0x7A;a Latin letter"
              "0xC0;0xFF;a Russian letter" "0xA8;0xA8;a Russian letter" "0xB8;0xB8;a Russian letter")
  list(GET range 0 low)
  list(GET range 1 high)
  list(GET range 2 kind)
  math(EXPR low "${low}")
  math(EXPR high "${high}")
  if(NOT tarvik_blank LESS low AND NOT tarvik_blank GREATER high)
    message(FATAL_ERROR "TARVIK_SCRAMBLE_SHIFT ${TARVIK_SCRAMBLE_SHIFT} stores the byte "
                        "${tarvik_blank_hex}, ${kind}, as a blank: a telephone or a name "
                        "ending in it would lose it. Choose another shift.")
  endif()
endforeach()
