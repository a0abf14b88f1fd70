# CLI11 for the Windows build: its headers come from the build's header folder (mingw-w64.cmake);
# Debian's own file would add /usr/include.
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
endif()
