# SANITIZE=address,undefined (any list -fsanitize= takes) builds every target
# of the normal build with those sanitizers, frame pointers kept for readable
# stack traces, and the first undefined behaviour fatal instead of a line of
# output. scripts/test builds it into build-asan/ and runs every test there,
# and SANITIZE=thread into build-tsan/ for the link and run tests.
set(SANITIZE "" CACHE STRING "Sanitizers for the normal build, e.g. address,undefined")
if(SANITIZE AND NOT FUZZING)
  set(sanitize_flags -fsanitize=${SANITIZE} -fno-omit-frame-pointer)
  if(SANITIZE MATCHES "undefined")
    list(APPEND sanitize_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
  # With ThreadSanitizer's instrumentation in the code, GCC 12 loses the
  # size of a vector that an insert grows and reports a copy out of its
  # bounds that cannot happen (-Warray-bounds; with that one off, the same
  # copy as -Wstringop-overread), and -Werror turns it into a broken build.
  # Only this build leaves those two warnings out.
  if(SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-array-bounds -Wno-stringop-overread)
  endif()
endif()
