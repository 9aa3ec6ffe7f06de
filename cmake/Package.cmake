# The Debian package made by scripts/package (cpack -G DEB in the build folder).
# Everything `cmake --install` puts in place goes in; Depends is what the programs link
# (dpkg-shlibdeps) plus what they load or run without linking it.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cinelune)
set(CPACK_PACKAGE_VENDOR Orvalis)
set(CPACK_PACKAGE_CONTACT "Orvalis <cinelune@orvalis.fr>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video player for a personal collection of video files")
set(CPACK_PACKAGE_DESCRIPTION
    "Cinelune lists video files (files, folders with their sub-folders,\n\
playlists) into a catalogue with their Exif data, grouped by year, month and\n\
day, and plays them with frame, second and minute steps, a time code, full\n\
screen, a separate window and a text overlay. Every command is an action\n\
reachable from buttons, shortcuts, recorded macros and scripts in a\n\
Pascal-like language. The user interface is in French. cinelune-cli is its\n\
headless face.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.orvalis.fr/cinelune/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded or run, never linked: the Exif reader, the GStreamer elements of every chain
# (demuxers and parsers in good and bad, the decoders in libav), Qt's platform plugins
# (the window and the headless face) and its SVG icon engine.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libimage-exiftool-perl, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav, qt6-qpa-plugins, libqt6svg6")
# Qt's own dialogs in French; the desktop's GStreamer audio output.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, gstreamer1.0-pulseaudio | gstreamer1.0-alsa")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
