# Cross-compiles Gorva for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix): cmake -S . -B build-windows
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# Bison and the other build tools still come from the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GORVA_MINGW_PREFIX x86_64-w64-mingw32)
# The posix flavour of the compiler (its threads model is the one Debian's
# package installs); fall back on the plain names when only those exist.
foreach(lang C CXX)
  if(lang STREQUAL "C")
    set(tool gcc)
  else()
    set(tool g++)
  endif()
  find_program(GORVA_MINGW_${lang} NAMES ${GORVA_MINGW_PREFIX}-${tool}-posix ${GORVA_MINGW_PREFIX}-${tool})
  if(NOT GORVA_MINGW_${lang})
    message(FATAL_ERROR "${GORVA_MINGW_PREFIX}-${tool}-posix not found: apt-get install g++-mingw-w64-x86-64-posix")
  endif()
  set(CMAKE_${lang}_COMPILER ${GORVA_MINGW_${lang}})
endforeach()
find_program(CMAKE_RC_COMPILER NAMES ${GORVA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GORVA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime makes printf mingw-w64's own C99 one (%zu, two-digit
# exponents, as glibc), but GCC still checks printf formats against msvcrt's
# (no %zu). The Linux build checks every format; here the check would only
# report what works.
set(CMAKE_C_FLAGS_INIT "-Wno-format")
set(CMAKE_CXX_FLAGS_INIT "-Wno-format")

# One self-contained gorva.exe: the C, C++ and threads runtimes are linked in,
# so it runs with no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
