# `cmake --install` rules: the standalone program to bin/, the VST3 bundle to lib/vst3/, the CLAP to
# lib/clap/ (the folders hosts scan on Linux; not the multiarch library folder), and the program's
# desktop entry and icon to share/ by the freedesktop conventions, all under CMAKE_INSTALL_PREFIX
# (default /usr/local). The two plug-in folders are cache variables so that a user-level install can
# put the plug-ins into ~/.vst3 and ~/.clap while the program goes to ~/.local. DESTDIR stages an
# install for packaging as usual.
include(GNUInstallDirs)

set(VELLICOR_INSTALL_VST3DIR "lib/vst3" CACHE STRING
    "Folder for the VST3 bundle: relative to CMAKE_INSTALL_PREFIX, or absolute (~/.vst3 for one user)")
set(VELLICOR_INSTALL_CLAPDIR "lib/clap" CACHE STRING
    "Folder for the CLAP module: relative to CMAKE_INSTALL_PREFIX, or absolute (~/.clap for one user)")

# The reverse-domain name of the bundle id names the desktop entry and the icon.
set(VELLICOR_APP_ID "com.brevantolsker.vellicor2")
set(VELLICOR_DESKTOP_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop)

# The icon's PNG sizes are rendered from its SVG at build time, so they always match it.
find_program(VELLICOR_RSVG_CONVERT rsvg-convert)
if(NOT VELLICOR_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert renders the program's icon: install Debian's librsvg2-bin (.ci/install-deps does)")
endif()

set(VELLICOR_ICON_SIZES 16 22 24 32 48 64 128 256)
set(vellicor_icon_svg ${VELLICOR_DESKTOP_SOURCES}/vellicor2.svg)
set(vellicor_icon_pngs)
foreach(size IN LISTS VELLICOR_ICON_SIZES)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/${VELLICOR_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${VELLICOR_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${vellicor_icon_svg}
        DEPENDS ${vellicor_icon_svg}
        COMMENT "Rendering the ${size} x ${size} icon"
        VERBATIM)
    list(APPEND vellicor_icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vellicor2_icons ALL DEPENDS ${vellicor_icon_pngs})

install(FILES ${vellicor_icon_svg}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${VELLICOR_APP_ID}.svg)

install(TARGETS vellicor2_Standalone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The VST3 bundle is a folder: the module goes to its architecture folder, as the framework builds it.
install(TARGETS vellicor2_VST3
    LIBRARY DESTINATION ${VELLICOR_INSTALL_VST3DIR}/vellicor2.vst3/Contents/${JUCE_TARGET_ARCHITECTURE}-linux)

install(TARGETS vellicor2_CLAP LIBRARY DESTINATION ${VELLICOR_INSTALL_CLAPDIR})

# The licences that travel with the binaries: ours and those of the two fonts compiled into them.
install(FILES
        ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/OFL-Oxanium.txt
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/OFL-LeagueSpartan.txt
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The desktop entry starts the program by its full installed path, so that it works from a user
# install whose bin folder is not (yet) on the desktop session's PATH. The path is known only when
# installing (`cmake --install --prefix` may change the prefix), so the entry is written then.
install(CODE "
    set(VELLICOR_DESKTOP_TEMPLATE [[${VELLICOR_DESKTOP_SOURCES}/vellicor2.desktop.in]])
    set(VELLICOR_DESKTOP_OUTPUT [[${CMAKE_CURRENT_BINARY_DIR}/desktop/${VELLICOR_APP_ID}.desktop]])
    set(VELLICOR_APP_ID [[${VELLICOR_APP_ID}]])
    set(VELLICOR_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
    set(VELLICOR_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
    include([[${CMAKE_CURRENT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake]])")
