# SANITIZE=address,undefined (any list -fsanitize= takes) builds every target
# of the normal build with those sanitizers, frame pointers kept for readable
# stack traces, and the first undefined behaviour fatal instead of a line of
# output. scripts/test builds it into build-asan/ and runs the unit tests.
set(SANITIZE "" CACHE STRING "Sanitizers for the normal build, e.g. address,undefined")
if(SANITIZE AND NOT FUZZING)
  set(sanitize_flags -fsanitize=${SANITIZE} -fno-omit-frame-pointer)
  if(SANITIZE MATCHES "undefined")
    list(APPEND sanitize_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
endif()
