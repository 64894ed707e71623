# Warnings are on everywhere and kept at zero.
function(tarvik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
