# Hardened release builds: every build but a Debug or sanitizer one compiles and links the
# programs (and the libraries they are made of) with the flags distributions build with: the
# stack protector, FORTIFY, stack-clash protection, control-flow protection where the compiler
# has it, format checks, position-independent executables and full RELRO with immediate
# binding. They go in front of CFLAGS/CXXFLAGS/LDFLAGS from the environment (which CMake reads
# into CMAKE_<LANG>_FLAGS and CMAKE_EXE_LINKER_FLAGS when a build folder is first configured),
# so that a packager's own flags come later on the command line and win.
include(CheckCCompilerFlag)
include(CheckPIESupported)

set(VORK_HARDENED OFF)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT VORK_SANITIZE AND NOT VORK_TSAN)
  set(VORK_HARDENED ON)
endif()

if(VORK_HARDENED)
  set(hardening_compile -fstack-protector-strong -Wformat -Werror=format-security)
  # A FORTIFY level from the packager is kept as given.
  if(NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
    list(APPEND hardening_compile -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  endif()
  check_c_compiler_flag(-fstack-clash-protection VORK_HAS_STACK_CLASH_PROTECTION)
  if(VORK_HAS_STACK_CLASH_PROTECTION)
    list(APPEND hardening_compile -fstack-clash-protection)
  endif()
  check_c_compiler_flag(-fcf-protection VORK_HAS_CF_PROTECTION)
  if(VORK_HAS_CF_PROTECTION)
    list(APPEND hardening_compile -fcf-protection)
  endif()
  list(JOIN hardening_compile " " hardening_compile)
  set(CMAKE_C_FLAGS "${hardening_compile} ${CMAKE_C_FLAGS}")
  set(CMAKE_CXX_FLAGS "${hardening_compile} ${CMAKE_CXX_FLAGS}")
  set(CMAKE_EXE_LINKER_FLAGS "-Wl,-z,relro,-z,now ${CMAKE_EXE_LINKER_FLAGS}")
  # -fPIE for the code and -pie for the executables.
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
