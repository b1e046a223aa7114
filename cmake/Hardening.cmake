# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all), for every build of the programs and tests, so that the
# package and the tested programs are the same binaries: a strong stack
# protector, format string checks, libc's checked string and memory calls
# where the compiler optimises (they need -O), position-independent
# executables, and relocations made read-only and bound at start. None of
# them adds a warning of its own to -Wall -Wextra, so -Werror keeps working.
# The fuzz build uses the sanitizers instead.
if(FUZZING)
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# AddressSanitizer checks those calls itself and does not mix with libc's
# checked versions, so a sanitizer build (cmake/Sanitize.cmake) leaves them out.
if(NOT SANITIZE)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
