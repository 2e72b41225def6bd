# `make package`: a Debian package of what `cmake --install` puts under /usr, with its
# dependencies read from the programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(VELLARO_MAINTAINER "Vellaro developers <vellaro@vellaro.example>"
    CACHE STRING "The Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT "${VELLARO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELLARO_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Read at run time, so no library dependency names it: Qt's own texts in Italian.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[convert intraday quote files into OHLC price bars
Vellaro reads a text file of intraday quotes, one line per tick with a
time of day and a price, and writes a file of fixed-length price bars:
open, high, low, close and summed volume. It has a desktop window with an
Italian interface and the command vellaro-convert for batch use.

Vellaro converte file di quotazioni intraday in barre OHLC: legge un file
di testo con una riga per quotazione, con orario e prezzo, e scrive un file
di barre di durata fissa con apertura, massimo, minimo, chiusura e volume
sommato. Ha una finestra in italiano e il comando vellaro-convert per le
conversioni in serie.]=])
include(CPack)
