# Russian texts are written as themselves in UTF-8 source. gcc (host g++ and
# i686-w64-mingw32-g++) turns every narrow string and character literal of a
# target that calls tarvik_cp1251_texts into Windows-1251 bytes, which is what
# the program shows and stores. Numeric escapes are never converted.
#
# clang has no such conversion. The fuzz build (clang) compiles only the
# engine, whose texts must therefore not depend on this flag; any other target
# built by clang would keep its texts in UTF-8, so such a build is refused.
function(tarvik_cp1251_texts target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-finput-charset=UTF-8 -fexec-charset=CP1251>)
  elseif(NOT TARVIK_FUZZ)
    message(FATAL_ERROR "${target}: Windows-1251 texts need gcc (-fexec-charset=CP1251)")
  endif()
endfunction()
