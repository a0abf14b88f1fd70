# Cross-building the windowless programs for 64-bit Windows with Debian's mingw-w64 (GCC, posix
# threads), as scripts/build-windows does. TARVIK_WINDOWS_DEPS names the folder that the script
# fills: GoogleTest built for Windows, and include/ with links to the header-only libraries'
# Debian folders (nlohmann, asio, CLI, boost), never to /usr/include itself, whose C headers are
# Linux's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_MC_COMPILER x86_64-w64-mingw32-windmc)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVIK_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TARVIK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The header-only libraries, found where the Linux build finds them in /usr/include.
if(TARVIK_WINDOWS_DEPS)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${TARVIK_WINDOWS_DEPS}/include)
endif()
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/nlohmann_json CACHE PATH "")
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/CLI11 CACHE PATH "")

# One program file each, without the C and C++ runtime DLLs beside it; the calls of Windows 10 and
# later; windows.h without its rarely used parts and its min and max macros.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWIN32_LEAN_AND_MEAN -DNOMINMAX")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
