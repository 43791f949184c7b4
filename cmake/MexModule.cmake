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

# add_host_library(<name> [SOURCES ...] [LIBS ...] [HOST_LIBS ...])
# Makes <name>_octave (against Octave's mex.h, when the modules are built) and
# <name>_standin (against the stand-in host, when LSGRAV_STANDIN) from the same sources;
# without sources they are header-only. HOST_LIBS names other host libraries; each variant
# links the same variant of them. add_mex_module(... HOST <name>), for a <name> with sources, adds a
# module's source to <name>_standin.
function(add_host_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;HOST_LIBS" ${ARGN})
  list(TRANSFORM ARG_HOST_LIBS APPEND _standin OUTPUT_VARIABLE standin_libs)
  list(TRANSFORM ARG_HOST_LIBS APPEND _octave OUTPUT_VARIABLE octave_libs)
  set(variants "")
  if(LSGRAV_STANDIN)
    list(APPEND variants standin)
  endif()
  if(LSGRAV_BUILD_MEX)
    list(APPEND variants octave)
  endif()
  foreach(variant IN LISTS variants)
    set(target ${name}_${variant})
    if(ARG_SOURCES)
      add_library(${target} STATIC ${ARG_SOURCES})
      set(scope PUBLIC)
    else()
      add_library(${target} INTERFACE)
      set(scope INTERFACE)
    endif()
    target_include_directories(${target} ${scope} ${CMAKE_CURRENT_SOURCE_DIR} ${LSGRAV_MEXGLUE_DIR})
    target_link_libraries(${target} ${scope} ${ARG_LIBS} ${${variant}_libs})
    if(variant STREQUAL "standin")
      target_link_libraries(${target} ${scope} lsgrav_standin)
    else()
      target_include_directories(${target} SYSTEM ${scope} ${OCTAVE_INCLUDE_DIRS})
      if(ARG_SOURCES)
        set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                   VISIBILITY_INLINES_HIDDEN ON)
      endif()
    endif()
  endforeach()
endfunction()

# add_mex_module(<module> [HOST <host library>] [LIBS <libraries>...])
# One shared object <module>.mex in LSGRAV_MEX_DIR, built from <module>.cpp of the
# current folder, whose LSGRAV_MODULE_EXPORTS line gives it mexFunction and mexVersion;
# it exports only those, under the version node MEX. It links <host library>_octave and
# LIBS; the same source goes into <host library>_standin for the C++ tests.
function(add_mex_module module)
  cmake_parse_arguments(ARG "" "HOST" "LIBS" ${ARGN})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${module}.cpp)
  if(ARG_HOST AND LSGRAV_STANDIN)
    target_sources(${ARG_HOST}_standin PRIVATE ${source})
  endif()
  if(NOT LSGRAV_BUILD_MEX)
    return()
  endif()
  add_library(${module} MODULE ${source})
  target_include_directories(${module} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${LSGRAV_MEXGLUE_DIR})
  target_include_directories(${module} SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIRS})
  if(ARG_HOST)
    target_link_libraries(${module} PRIVATE ${ARG_HOST}_octave)
  endif()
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
