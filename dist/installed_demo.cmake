# Included by the install-time scripts: where cmake --install puts the demo ROM, which
# is known only once it has its prefix.
# Set before including:
#   MARLIN_DATADIR  the data folder, absolute or relative to the prefix
# Sets:
#   MARLIN_INSTALLED_DATADIR  the data folder, absolute
#   MARLIN_INSTALLED_DEMO     the demo ROM's installed path

if(IS_ABSOLUTE "${MARLIN_DATADIR}")
  set(MARLIN_INSTALLED_DATADIR "${MARLIN_DATADIR}")
else()
  set(MARLIN_INSTALLED_DATADIR "${CMAKE_INSTALL_PREFIX}/${MARLIN_DATADIR}")
endif()
set(MARLIN_INSTALLED_DEMO "${MARLIN_INSTALLED_DATADIR}/marlin/demo.gb")

# Neither a desktop entry nor a manual page can hold a path across lines.
if(MARLIN_INSTALLED_DEMO MATCHES "[\n\r]")
  message(FATAL_ERROR "The installed files cannot name the demo ROM: its path \"${MARLIN_INSTALLED_DEMO}\" has a line break")
endif()
