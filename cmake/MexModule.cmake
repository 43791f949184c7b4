# Host glue: the mex.h of the installed Octave, and add_mex_module() for one module.
#
# Code that talks to the host is compiled twice from the same sources: against
# Octave's mex.h for the shipped modules, and against the project's stand-in host
# (tests/standin) for C++ tests, benchmarks and fuzzing.

set(LSGRAV_MEX_DIR "${CMAKE_BINARY_DIR}/mex" CACHE PATH "Folder of the built MEX modules")
set(LSGRAV_MEXGLUE_DIR "${CMAKE_SOURCE_DIR}/mexglue")

if(LSGRAV_BUILD_MEX)
  find_program(MKOCTFILE mkoctfile)
  if(NOT MKOCTFILE)
    message(FATAL_ERROR "mkoctfile not found: install liboctave-dev, "
                        "or configure with -DLSGRAV_BUILD_MEX=OFF")
  endif()
  execute_process(COMMAND ${MKOCTFILE} -p INCFLAGS OUTPUT_VARIABLE _octave_incflags
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  separate_arguments(_octave_incflags UNIX_COMMAND "${_octave_incflags}")
  set(OCTAVE_INCLUDE_DIRS "")
  foreach(_flag IN LISTS _octave_incflags)
    if(_flag MATCHES "^-I(.+)$")
      list(APPEND OCTAVE_INCLUDE_DIRS "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  find_program(OCTAVE_CLI octave-cli REQUIRED)
  message(STATUS "Octave mex.h from: ${OCTAVE_INCLUDE_DIRS}")
endif()

# add_host_library(<name> SOURCES ... [LIBS ...] [HOST_LIBS ...])
# Makes <name>_octave (against Octave's mex.h, when the modules are built) and
# <name>_standin (against the stand-in host) from the same sources. HOST_LIBS names
# other host libraries; each variant links the same variant of them.
function(add_host_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;HOST_LIBS" ${ARGN})
  list(TRANSFORM ARG_HOST_LIBS APPEND _standin OUTPUT_VARIABLE standin_libs)
  list(TRANSFORM ARG_HOST_LIBS APPEND _octave OUTPUT_VARIABLE octave_libs)
  add_library(${name}_standin STATIC ${ARG_SOURCES})
  target_include_directories(${name}_standin PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${LSGRAV_MEXGLUE_DIR})
  target_link_libraries(${name}_standin PUBLIC lsgrav_standin ${ARG_LIBS} ${standin_libs})
  if(LSGRAV_BUILD_MEX)
    add_library(${name}_octave STATIC ${ARG_SOURCES})
    target_include_directories(${name}_octave PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${LSGRAV_MEXGLUE_DIR})
    target_include_directories(${name}_octave SYSTEM PUBLIC ${OCTAVE_INCLUDE_DIRS})
    target_link_libraries(${name}_octave PUBLIC ${ARG_LIBS} ${octave_libs})
    set_target_properties(${name}_octave PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                    VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

# add_mex_module(<module> ENTRY <function> LIBS <host libraries ending in _octave> ...)
# One shared object <module>.mex in LSGRAV_MEX_DIR whose mexFunction calls <function>;
# it exports only mexFunction and mexVersion, under the version node MEX.
function(add_mex_module module)
  cmake_parse_arguments(ARG "" "ENTRY" "LIBS" ${ARGN})
  if(NOT LSGRAV_BUILD_MEX)
    return()
  endif()
  add_library(${module} MODULE ${LSGRAV_MEXGLUE_DIR}/mexEntry.cpp)
  target_compile_definitions(${module} PRIVATE LSGRAV_ENTRY=${ARG_ENTRY})
  target_include_directories(${module} PRIVATE ${LSGRAV_MEXGLUE_DIR})
  target_include_directories(${module} SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIRS})
  target_link_libraries(${module} PRIVATE ${ARG_LIBS})
  target_link_options(${module} PRIVATE
    "-Wl,--version-script=${LSGRAV_MEXGLUE_DIR}/mexExports.map" -Wl,-Bsymbolic)
  set_target_properties(${module} PROPERTIES
    PREFIX "" SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY "${LSGRAV_MEX_DIR}"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${LSGRAV_MEXGLUE_DIR}/mexExports.map")
  set_property(GLOBAL APPEND PROPERTY LSGRAV_MEX_MODULES ${module})
  # Octave and MATLAB read a module's help from a same-named .m beside it.
  if(EXISTS "${CMAKE_SOURCE_DIR}/inst/help/${module}.m")
    configure_file("${CMAKE_SOURCE_DIR}/inst/help/${module}.m" "${LSGRAV_MEX_DIR}/${module}.m" COPYONLY)
  endif()
endfunction()
