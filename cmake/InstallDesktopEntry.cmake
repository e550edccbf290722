# Runs inside `cmake --install` (see VellicorInstall.cmake): writes the desktop entry with the
# program's full installed path in its Exec key and installs it to share/applications.
# Expects VELLICOR_DESKTOP_TEMPLATE, VELLICOR_DESKTOP_OUTPUT, VELLICOR_APP_ID, VELLICOR_BINDIR and
# VELLICOR_DATADIR; CMAKE_INSTALL_PREFIX is the prefix of this install (DESTDIR is not part of it).

function(vellicor_full_install_path dir out)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

# The program path as one argument of an Exec key: quoted unless it holds only characters the key
# never reserves (so a space in the home folder's name is quoted), with the escapes the key's two
# levels need (inside the quotes, then the backslashes of the string value). A % is written %%,
# since a single one starts a field code.
function(vellicor_exec_argument path out)
    set(argument "${path}")
    string(REGEX MATCH "[^-A-Za-z0-9_./+,:@=%]" reserved "${path}")
    if(NOT reserved STREQUAL "")
        string(REPLACE "\\" "\\\\" argument "${argument}")
        string(REPLACE "\"" "\\\"" argument "${argument}")
        string(REPLACE "`" "\\`" argument "${argument}")
        string(REPLACE "$" "\\$" argument "${argument}")
        set(argument "\"${argument}\"")
        string(REPLACE "\\" "\\\\" argument "${argument}")
    endif()
    string(REPLACE "%" "%%" argument "${argument}")
    set(${out} "${argument}" PARENT_SCOPE)
endfunction()

vellicor_full_install_path("${VELLICOR_BINDIR}" bindir)
vellicor_full_install_path("${VELLICOR_DATADIR}" datadir)
vellicor_exec_argument("${bindir}/vellicor2" VELLICOR_DESKTOP_EXEC)

configure_file("${VELLICOR_DESKTOP_TEMPLATE}" "${VELLICOR_DESKTOP_OUTPUT}" @ONLY)
file(INSTALL "${VELLICOR_DESKTOP_OUTPUT}" DESTINATION "${datadir}/applications")
