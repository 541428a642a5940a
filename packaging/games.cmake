# Run by CPack on its staging tree before the Debian package is made: Debian
# keeps games in /usr/games, while plain installs put tuk in <prefix>/bin,
# which is on every user's PATH. tuk finds its data from either place.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${staged}/bin/tuk")
  message(FATAL_ERROR "no tuk staged in ${staged}/bin")
endif()
file(MAKE_DIRECTORY "${staged}/games")
file(RENAME "${staged}/bin/tuk" "${staged}/games/tuk")
file(REMOVE_RECURSE "${staged}/bin")
