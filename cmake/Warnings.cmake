# Warnings are on everywhere and kept at zero. CI builds (tools/test with CI=true) turn
# TARVIK_WERROR on, so that a new warning fails the build there.
option(TARVIK_WERROR "Treat compiler warnings as errors" OFF)

function(tarvik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${TARVIK_WERROR}>:-Werror>)
endfunction()
