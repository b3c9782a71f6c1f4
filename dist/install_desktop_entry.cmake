# Runs at install time: writes the desktop entry with the demo ROM's installed path in
# its "Run the Demo" action, so that the path follows the prefix given to cmake --install.
# Set by the install rules before this script runs:
#   MARLIN_DESKTOP_TEMPLATE  marlin.desktop.in
#   MARLIN_DESKTOP_OUTPUT    where to write the entry in the build tree before installing it
#   MARLIN_DATADIR           the data folder, absolute or relative to the prefix

include("${CMAKE_CURRENT_LIST_DIR}/installed_demo.cmake")

# Exec quoting: inside double quotes, the characters " ` $ and \ take a backslash and
# a percent sign is doubled. The entry's own string escaping then doubles every
# backslash once more, so a backslash in the path ends up as four.
set(argument "${MARLIN_INSTALLED_DEMO}")
string(REPLACE "\\" "\\\\" argument "${argument}")
string(REPLACE "\"" "\\\"" argument "${argument}")
string(REPLACE "`" "\\`" argument "${argument}")
string(REPLACE "$" "\\$" argument "${argument}")
string(REPLACE "%" "%%" argument "${argument}")
set(argument "\"${argument}\"")
string(REPLACE "\\" "\\\\" MARLIN_DEMO_ARGUMENT "${argument}")

configure_file("${MARLIN_DESKTOP_TEMPLATE}" "${MARLIN_DESKTOP_OUTPUT}" @ONLY)
file(INSTALL DESTINATION "${MARLIN_INSTALLED_DATADIR}/applications" TYPE FILE FILES "${MARLIN_DESKTOP_OUTPUT}")
