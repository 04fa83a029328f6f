# The build tools (cmake/build_tools/) run on the build machine. Natively
# they are targets of this build; when cross-compiling they are built first
# as a project of their own with the build machine's compiler. Either way
# VANDRI_TOOL_<name> is the command to run and VANDRI_TOOL_DEPENDS_<name>
# what a custom command that runs it depends on.
set(vandri_build_tools make_icon_png make_icon_ico embed_icon_pixels make_group_icon make_version_block
  make_idna_tables)

if(NOT CMAKE_CROSSCOMPILING)
  add_subdirectory(cmake/build_tools)
  foreach(tool IN LISTS vandri_build_tools)
    set(VANDRI_TOOL_${tool} $<TARGET_FILE:${tool}>)
    set(VANDRI_TOOL_DEPENDS_${tool} ${tool})
  endforeach()
else()
  include(ExternalProject)
  set(vandri_tools_dir ${CMAKE_BINARY_DIR}/build_tools)
  set(vandri_tool_files)
  foreach(tool IN LISTS vandri_build_tools)
    set(VANDRI_TOOL_${tool} ${vandri_tools_dir}/${tool})
    set(VANDRI_TOOL_DEPENDS_${tool} vandri_build_tools ${vandri_tools_dir}/${tool})
    list(APPEND vandri_tool_files ${vandri_tools_dir}/${tool})
  endforeach()
  # No toolchain file is handed on: the tools are built for this machine.
  ExternalProject_Add(vandri_build_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/build_tools
    BINARY_DIR ${vandri_tools_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${vandri_tool_files})
endif()
