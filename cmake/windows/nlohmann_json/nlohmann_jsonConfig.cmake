# nlohmann-json for the Windows build: its headers come from the build's header folder
# (mingw-w64.cmake); Debian's own file would add /usr/include.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
endif()
