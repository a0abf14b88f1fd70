# Warnings for the project's own targets.
function(tarvik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# The version that the build stamps into the programs (read back by FileVersionText).
set(TARVIK_VERSION_TEXT "${PROJECT_VERSION}")
