# The tax authority's validation tool for declaration 394 (its Dist.zip) is not ours
# to write, so a build carries it only when given it at configure time: the archive
# becomes the resource ":/templates/DIST/MODEL" and its name ":/templates/DIST/NAME",
# both in the executables that run the declaration.
set(QUENTA_D394_TOOL_ARCHIVE "" CACHE FILEPATH
  "Archive of the declaration 394 validation tool, written beside D394.xml as Dist.zip (empty: not carried)")
set(QUENTA_D394_TOOL_NAME "" CACHE STRING
  "Name of the declaration 394 validation tool, as the closing message gives it")

if(QUENTA_D394_TOOL_ARCHIVE AND NOT QUENTA_D394_TOOL_NAME)
  message(FATAL_ERROR "QUENTA_D394_TOOL_ARCHIVE is set without QUENTA_D394_TOOL_NAME: set both or neither")
endif()
if(QUENTA_D394_TOOL_NAME AND NOT QUENTA_D394_TOOL_ARCHIVE)
  message(FATAL_ERROR "QUENTA_D394_TOOL_NAME is set without QUENTA_D394_TOOL_ARCHIVE: set both or neither")
endif()
if(QUENTA_D394_TOOL_ARCHIVE AND NOT EXISTS "${QUENTA_D394_TOOL_ARCHIVE}")
  message(FATAL_ERROR "QUENTA_D394_TOOL_ARCHIVE: no file ${QUENTA_D394_TOOL_ARCHIVE}")
endif()

# quenta_d394_carry_tool(<target> <archive> <name>): <target> carries the archive
# and the name. The archive (about 38 MB) goes straight into an object file rather
# than through a generated source.
function(quenta_d394_carry_tool target archive name)
  get_filename_component(archive "${archive}" ABSOLUTE)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_d394_tool")
  file(MAKE_DIRECTORY "${dir}")
  file(CONFIGURE OUTPUT "${dir}/NAME" CONTENT "${name}")
  file(CONFIGURE OUTPUT "${dir}/${target}_d394_tool.qrc" CONTENT
"<RCC>
  <qresource prefix=\"/templates/DIST\">
    <file alias=\"MODEL\">${archive}</file>
    <file alias=\"NAME\">${dir}/NAME</file>
  </qresource>
</RCC>
")
  qt_add_big_resources(tool_objects "${dir}/${target}_d394_tool.qrc" OPTIONS --no-compress)
  target_sources(${target} PRIVATE ${tool_objects})
endfunction()

# quenta_d394_bundle_tool(<target>): the configured tool, when there is one.
function(quenta_d394_bundle_tool target)
  if(QUENTA_D394_TOOL_ARCHIVE)
    quenta_d394_carry_tool(${target} "${QUENTA_D394_TOOL_ARCHIVE}" "${QUENTA_D394_TOOL_NAME}")
  endif()
endfunction()
