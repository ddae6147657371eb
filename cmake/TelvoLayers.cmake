# The program's layers, lowest first: devlibs -> core -> engine -> tablecore -> devicetable
# -> app -> pages -> the executable. Headers are included from the repository root
# ("engine/DeviceInfo.h"), but no target gets the root itself on its include path: each gets
# a folder of its own in the build tree that holds links to its own source folders only, and
# sees what lies below it through what it links. An include upward then fails to compile.

# telvo_layer_headers(<target> <folder>...): <target> and whatever links it reach
# "<folder>/X.h"; <folder> is relative to the repository root.
function(telvo_layer_headers target)
  set(_root ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(folder ${ARGN})
    set(_link ${_root}/${folder})
    if(NOT IS_SYMLINK ${_link})
      get_filename_component(_parent ${_link} DIRECTORY)
      file(MAKE_DIRECTORY ${_parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${_link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${_root})
endfunction()

# telvo_layer_probe(<name> TARGET <target> INCLUDE <header>... [ALLOWED]): a test that
# compiles #include "<header>" lines with the include path the sources of <target> get.
# ALLOWED: the test passes when they compile. Otherwise (one header) it passes only when the
# compiler reports that very header as not found, so no other error can pass for it.
function(telvo_layer_probe name)
  cmake_parse_arguments(P "ALLOWED" "TARGET" "INCLUDE" ${ARGN})
  set(_text "")
  foreach(header ${P_INCLUDE})
    string(APPEND _text "#include \"${header}\"\n")
  endforeach()
  set(_source ${CMAKE_BINARY_DIR}/layer_probes/${name}.cpp)
  file(WRITE ${_source} "${_text}")
  set(_includes "$<TARGET_PROPERTY:${P_TARGET},INCLUDE_DIRECTORIES>")
  add_test(NAME layer_${name}
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -fPIC -fsyntax-only
                   "$<$<BOOL:${_includes}>:-I$<JOIN:${_includes},;-I>>" ${_source}
           COMMAND_EXPAND_LISTS)
  set_tests_properties(layer_${name} PROPERTIES LABELS layers)
  if(NOT P_ALLOWED)
    string(REPLACE "." "\\." _header "${P_INCLUDE}")
    # GCC: "x.h: No such file or directory"; clang: "'x.h' file not found".
    set_tests_properties(layer_${name} PROPERTIES
                         PASS_REGULAR_EXPRESSION "${_header}'?:? (No such file or directory|file not found)")
  endif()
endfunction()
