# Resources embedded into programs, plug-ins and tests.
#
#   qv_resources(<bundle> ENTRIES <type> <id-or-name> <file> [<type> <id-or-name> <file> ...])
#
# Makes the OBJECT library <bundle> that carries the files: link it PRIVATE into every
# program, shared library or test program that needs them (for a module's tests:
# qv_module(TEST_DEPS <bundle>)). Link it into the final program or plug-in, not into a
# static library, where nothing would pull it in. At run time the files are found with
# qv::platform::FindResource(CurrentResourceModule(), type, id or name).
#
# <type> is a resource type text such as MODEL, PNG, RTF, BITMAP, CURSOR or ICON;
# <id-or-name> is a number 1..65535 or a name (letters, digits, "_", "-", "."); <file> is
# relative to the calling folder; a file in the build folder may be the output of a custom
# command of the same folder. The bytes are pulled in by the assembler's .incbin, so
# models of many megabytes cost no compile time, and a changed file rebuilds its bundle.
function(qv_resources bundle)
  cmake_parse_arguments(R "" "" "ENTRIES" ${ARGN})
  list(LENGTH R_ENTRIES count)
  math(EXPR extra "${count} % 3")
  if(count EQUAL 0 OR NOT extra EQUAL 0)
    message(FATAL_ERROR "qv_resources(${bundle}): ENTRIES takes triples of type, id or name, file")
  endif()
  string(MAKE_C_IDENTIFIER "qv_res_${bundle}" sym)

  set(assembly "")
  set(declarations "")
  set(entries "")
  set(files "")
  set(keys "")
  math(EXPR last "${count} / 3 - 1")
  foreach(i RANGE ${last})
    math(EXPR at "${i} * 3")
    list(GET R_ENTRIES ${at} type)
    math(EXPR at "${at} + 1")
    list(GET R_ENTRIES ${at} key)
    math(EXPR at "${at} + 1")
    list(GET R_ENTRIES ${at} file)

    if(NOT type MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "qv_resources(${bundle}): bad resource type '${type}'")
    endif()
    if(key MATCHES "^[0-9]+$")
      math(EXPR id "${key}")
      if(id LESS 1 OR id GREATER 65535)
        message(FATAL_ERROR "qv_resources(${bundle}): resource number ${key} is not 1..65535")
      endif()
      set(name "")
    elseif(key MATCHES "^[A-Za-z0-9_.-]+$")
      set(id 0)
      set(name "${key}")
    else()
      message(FATAL_ERROR "qv_resources(${bundle}): bad resource name '${key}'")
    endif()
    string(TOUPPER "${type}/${key}" unique)
    if(unique IN_LIST keys)
      message(FATAL_ERROR "qv_resources(${bundle}): ${type} ${key} is listed twice")
    endif()
    list(APPEND keys "${unique}")

    get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    # Files below the build folder are made by the build (list their command's outputs).
    string(FIND "${path}" "${CMAKE_BINARY_DIR}/" in_build)
    if(NOT in_build EQUAL 0 AND (NOT EXISTS "${path}" OR IS_DIRECTORY "${path}"))
      message(FATAL_ERROR "qv_resources(${bundle}): no file ${path}")
    endif()
    if(path MATCHES "[\"\\\\\n]")
      message(FATAL_ERROR "qv_resources(${bundle}): the path ${path} holds a quote or backslash")
    endif()
    list(APPEND files "${path}")

    set(label "${sym}_${i}")
    string(APPEND assembly
      "    .globl ${label}\n    .hidden ${label}\n    .balign 16\n${label}:\n"
      "    .incbin \"${path}\"\n"
      "    .globl ${label}_end\n    .hidden ${label}_end\n${label}_end:\n")
    string(APPEND declarations
      "[[gnu::visibility(\"hidden\")]] extern const std::uint8_t ${label}[], ${label}_end[];\n")
    string(APPEND entries "    {\"${type}\", ${id}, \"${name}\", ${label}, ${label}_end},\n")
  endforeach()
  math(EXPR entry_count "${last} + 1")

  set(source "${CMAKE_CURRENT_BINARY_DIR}/${bundle}_resources.cpp")
  file(GENERATE OUTPUT "${source}" CONTENT
"// Made by qv_resources() for ${bundle}; the build rewrites it.
#include \"platform/resources/ResourceTable.h\"

#include <cstdint>

asm(R\"qvres(
    .section .rodata.${sym},\"a\",@progbits
${assembly}    .previous
)qvres\");

extern \"C\" {
${declarations}}

namespace {

const qv::platform::ResourceEntry kEntries[] = {
${entries}};

[[gnu::used, gnu::section(\"qv_resources\")]] qv::platform::ResourceBundle kBundle{kEntries, ${entry_count}};

}  // namespace
")
  add_library(${bundle} OBJECT "${source}")
  set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${files}")
  target_link_libraries(${bundle} PUBLIC qv_platform_resources)
endfunction()
