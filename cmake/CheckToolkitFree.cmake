# Run as a test (cmake -P): compiles every source of one library with exactly
# the include folders and definitions the build gives that library, and fails
# when the window toolkit is among them or a source reaches for it anyway.
#   -DCOMPILER=...  -DSTANDARD=20  -DSOURCE_DIR=<the library's folder>
#   -DSOURCES=a.cpp|b.cpp  -DINCLUDES=dir|dir  -DDEFINITIONS=NAME|NAME=1
#   -DTARGET=<library name, for messages>
foreach(var COMPILER SOURCE_DIR SOURCES TARGET)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckToolkitFree: ${var} not given")
  endif()
endforeach()
string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" definitions "${DEFINITIONS}")

set(failures "")
foreach(dir IN LISTS includes)
  if(dir MATCHES "wx[Ww]idgets|/wx-[0-9]|gtk-[0-9]")
    list(APPEND failures "the toolkit's include folder ${dir} is part of ${TARGET}")
  endif()
endforeach()
foreach(def IN LISTS definitions)
  if(def MATCHES "^__WX|^WX")
    list(APPEND failures "the toolkit definition ${def} is part of ${TARGET}")
  endif()
endforeach()

set(flags -std=c++${STANDARD} -fsyntax-only)
foreach(dir IN LISTS includes)
  list(APPEND flags "-I${dir}")
endforeach()
foreach(def IN LISTS definitions)
  list(APPEND flags "-D${def}")
endforeach()

set(compiled 0)
foreach(source IN LISTS sources)
  if(NOT source MATCHES "\\.(cpp|cc|c)$")
    continue()
  endif()
  if(NOT IS_ABSOLUTE "${source}")
    set(source "${SOURCE_DIR}/${source}")
  endif()
  execute_process(COMMAND ${COMPILER} ${flags} ${source}
                  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output)
  if(NOT result EQUAL 0)
    list(APPEND failures "${source} does not compile without the toolkit:\n${output}")
  endif()
  math(EXPR compiled "${compiled} + 1")
endforeach()
if(compiled EQUAL 0)
  list(APPEND failures "${TARGET} has no sources to compile")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${TARGET}: ${compiled} sources compile without the toolkit")
