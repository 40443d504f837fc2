# Run as: cmake -DLIBRARY=path/to/libplotdraw.so -P CheckExports.cmake
set(expected
  graph_add graph_copy graph_gride graph_gride_1 graph_gride_1_scaled graph_gride_3 graph_gride_3_scaled
  graph_gride_scaled graph_knob graph_knob_get_angel graph_knob_scaled graph_sin graph_sin_scaled
  graph_sin_x_y graph_sin_x_y_scaled graph_sub)

execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm could not read ${LIBRARY}")
endif()

# Functions and data the library defines for others (text, data, bss, weak); the linker's own
# markers are not ours.
string(REGEX MATCHALL "[0-9a-f]+ [TDBVWRi] [^\n]+" lines "${symbols}")
set(exported)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
  list(APPEND exported ${name})
endforeach()
list(SORT exported)

if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exports differ\n  expected: ${expected}\n  found:    ${exported}")
endif()
message(STATUS "exports: ${exported}")
