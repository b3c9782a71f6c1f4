# Runs at install time: writes the manual pages with the demo ROM's installed path, so
# that the examples name the file that cmake --install put in place, and with the
# project's version.
# Set by the install rules before this script runs:
#   MARLIN_MAN_TEMPLATES  the pages' templates, NAME.1.in
#   MARLIN_MAN_OUTPUT     the folder in the build tree to write them to before installing them
#   MARLIN_MANDIR         the manual folder, absolute or relative to the prefix
#   MARLIN_DATADIR        the data folder, absolute or relative to the prefix
#   MARLIN_VERSION        the project's version, for the pages' header

include("${CMAKE_CURRENT_LIST_DIR}/installed_demo.cmake")

# Text for a roff line: a backslash is written \e and a minus \- (a bare one prints as
# a hyphen, which a copied command would not take). A long path may break after a
# slash, but neither at its spaces nor by hyphenation.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE " " "\\ " text "${text}")
  string(REPLACE "/" "/\\:" text "${text}")
  set(${out} "\\%${text}" PARENT_SCOPE)
endfunction()

# The path as one shell word, quoted when it has anything but the usual characters.
set(argument "${MARLIN_INSTALLED_DEMO}")
if(NOT argument MATCHES "^[A-Za-z0-9_@%+=:,./-]+$")
  string(REPLACE "'" "'\\''" argument "${argument}")
  set(argument "'${argument}'")
endif()

roff_text(MARLIN_MAN_DEMO "${MARLIN_INSTALLED_DEMO}")
roff_text(MARLIN_MAN_DEMO_ARGUMENT "${argument}")

if(IS_ABSOLUTE "${MARLIN_MANDIR}")
  set(mandir "${MARLIN_MANDIR}")
else()
  set(mandir "${CMAKE_INSTALL_PREFIX}/${MARLIN_MANDIR}")
endif()
foreach(template IN LISTS MARLIN_MAN_TEMPLATES)
  get_filename_component(page "${template}" NAME_WLE)
  configure_file("${template}" "${MARLIN_MAN_OUTPUT}/${page}" @ONLY)
  file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${MARLIN_MAN_OUTPUT}/${page}")
endforeach()
