# The layer rule: a folder includes only itself and the layers below it.
#   cmake -DSOURCE_DIR=<top> -P cmake/checklayers.cmake
# Each rule: a folder (a regular expression on the path of the including file) and the folders
# its includes may name. The first rule that matches a file decides.
set(rules
  "^core/"                   "core/"
  "^ui/"                     "ui/|core/"
  "^scan/"                   "scan/|core/"
  "^tools/([^/]+)/engine/"   "tools/\\1/engine/|scan/|core/"
  "^sched/engine/"           "sched/engine/|scan/|core/"
  "^logs/engine/"            "logs/engine/|scan/|core/"
  "^widgets/"                "widgets/|ui/|scan/|core/"
  "^tools/([^/]+)/"          "tools/\\1/|widgets/|ui/|scan/|core/"
  "^sched/resident/"         "sched/engine/|core/"
  "^logs/"                   "logs/|widgets/|ui/|scan/|core/"
  "^sched/"                  "sched/|logs/engine/|tools/|widgets/|ui/|scan/|core/"
  "^app/"                    "app/|sched/|logs/|tools/|widgets/|ui/|scan/|core/"
)
list(LENGTH rules n)
math(EXPR last "${n} - 1")

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/core/* ${SOURCE_DIR}/ui/* ${SOURCE_DIR}/scan/* ${SOURCE_DIR}/widgets/*
     ${SOURCE_DIR}/tools/* ${SOURCE_DIR}/sched/* ${SOURCE_DIR}/logs/* ${SOURCE_DIR}/app/*)
list(FILTER files INCLUDE REGEX "\\.(h|cpp)$")
set(bad "")
foreach(f ${files})
  set(allowed "")
  foreach(i RANGE 0 ${last} 2)
    list(GET rules ${i} folder)
    if(f MATCHES "${folder}")
      math(EXPR j "${i} + 1")
      list(GET rules ${j} allowed)
      # A captured tool name stands for itself in the allowed folders.
      if(CMAKE_MATCH_1)
        string(REPLACE "\\1" "${CMAKE_MATCH_1}" allowed "${allowed}")
      endif()
      break()
    endif()
  endforeach()
  if(allowed STREQUAL "")
    string(APPEND bad "  ${f}: in no layer\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" inc "${line}")
    if(NOT inc MATCHES "^(${allowed})")
      string(APPEND bad "  ${f} includes ${inc}\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Includes that point up or sideways across the layers:\n${bad}")
endif()
message(STATUS "layers: ${n} rules, every include points down")
