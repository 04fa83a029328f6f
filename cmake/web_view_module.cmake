# The GTK backend's web-view module, libvandri_webkit.so: everything of the
# shell that needs WebKitGTK. A program opens it from its own folder once its
# first window is on screen, so every program that runs the shell needs a
# copy beside it (vandri_web_view_module_beside).
#
# The module links the shell's core code it calls (the bridge core, the
# access check) a second time, as code only: the state they work on (the
# application with its context and bridge key) is the program's, handed over
# with every call. Nothing but the entry is exported, so the module's copies
# neither see nor hide the program's.
set_target_properties(vandri_shell vandri_runtime PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(vandri_webkit MODULE
  ${PROJECT_SOURCE_DIR}/shell/gtk/web_view_module_entry_gtk.cpp
  ${PROJECT_SOURCE_DIR}/shell/gtk/web_view_gtk.cpp
  ${PROJECT_SOURCE_DIR}/shell/gtk/user_content_gtk.cpp
  ${PROJECT_SOURCE_DIR}/shell/gtk/command_bridge_gtk.cpp
  ${PROJECT_SOURCE_DIR}/shell/gtk/page_lifetime_gtk.cpp)
target_link_libraries(vandri_webkit PRIVATE vandri_shell PkgConfig::WEBKIT)
set_target_properties(vandri_webkit PROPERTIES PREFIX "lib" OUTPUT_NAME vandri_webkit
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(vandri_webkit PRIVATE
  -Wl,--version-script=${PROJECT_SOURCE_DIR}/shell/gtk/web_view_module.map -Wl,--no-undefined)
set_property(TARGET vandri_webkit APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/shell/gtk/web_view_module.map)

# Puts a copy of the module beside `program`, in the folder the program is
# built in (one copy for all the programs of a folder), and keeps it up to
# date.
function(vandri_web_view_module_beside program)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/libvandri_webkit.so)
  file(RELATIVE_PATH folder ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  string(MAKE_C_IDENTIFIER "web_view_module_in_${folder}" copy_target)
  if(NOT TARGET ${copy_target})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vandri_webkit> ${copy}
      DEPENDS vandri_webkit
      COMMENT "The web-view module beside the programs in ${folder}")
    add_custom_target(${copy_target} DEPENDS ${copy})
  endif()
  add_dependencies(${program} ${copy_target})
endfunction()
