# What "cmake --install" puts where, and the packages CPack makes from it:
#   Windows: one folder that runs anywhere (the programs, the Qt DLLs and
#            the plugins the window loads, the MinGW-w64 run-time DLLs and
#            Qt's Polish texts), packed as Velmora-<version>-win64.zip and
#            as the installer Velmora-<version>-win64-setup.exe (NSIS).
#   Linux:   velmora_<version>_amd64.deb.
# Qt stays in shared DLLs beside the program, so a user can replace them.
# What the Windows packages ship is stripped of its debug information (the
# build folder keeps the programs as built, for the tests and a debugger).

install(TARGETS velmora-highlight velmora-asm velmora-sim velmora-lsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32 AND VELMORA_WITH_QT)
  install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
          DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
          DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms)
  if(TARGET Qt6::QWindowsVistaStylePlugin)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
            DESTINATION ${CMAKE_INSTALL_BINDIR}/styles)
  endif()

  # The Qt DLLs use the compiler's run-time DLLs; they travel with them.
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler does not know where ${dll} is")
    endif()
    file(REAL_PATH "${path}" path)
    install(FILES "${path}" DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()

  # Qt's own Polish texts (message-box buttons, file dialogs); the .qm
  # files are the same on every system. Debian: qt6-translations-l10n.
  find_file(VELMORA_QTBASE_PL qtbase_pl.qm
            PATHS /usr/share/qt6/translations
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  install(FILES ${VELMORA_QTBASE_PL} DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
  # Qt looks for its plugins and texts beside the program, not in the
  # folder it was built into.
  install(FILES ${VELMORA_ROOT}/packaging/windows/qt.conf DESTINATION ${CMAKE_INSTALL_BINDIR})

  # "cmake --install --strip" and CPack strip our programs themselves
  # (install(TARGETS)); the DLLs copied beside them are stripped here, as
  # installed, never where they came from. Windows finds a DLL's functions
  # through its export table: the symbol table goes too.
  if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "No strip program for the Windows packages (CMAKE_STRIP)")
  endif()
  install(CODE "set(velmora_strip [=[${CMAKE_STRIP}]=])
    set(velmora_bindir [=[${CMAKE_INSTALL_BINDIR}]=])")
  install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
      set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${velmora_bindir}")
      file(GLOB dlls "${bin}/*.dll" "${bin}/platforms/*.dll" "${bin}/styles/*.dll")
      foreach(dll IN LISTS dlls)
        execute_process(COMMAND "${velmora_strip}" --strip-all "${dll}" RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR "Stripping ${dll} failed")
        endif()
      endforeach()
    endif()]])
endif()

set(CPACK_PACKAGE_NAME Velmora)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Edytor asemblera 8051 z kolorowaniem składni")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Velmora)
set(CPACK_PACKAGE_EXECUTABLES velmora Velmora)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  option(VELMORA_STRIP_PACKAGES "Strip the debug information from what the Windows packages ship" ON)
  set(CPACK_STRIP_FILES ${VELMORA_STRIP_PACKAGES})
  set(CPACK_PACKAGE_FILE_NAME Velmora-${PROJECT_VERSION}-win64)
  # The installer's name differs from the ZIP's (set per generator).
  configure_file(${VELMORA_ROOT}/packaging/windows/cpack_generator.cmake.in
                 ${CMAKE_BINARY_DIR}/cpack_generator.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_generator.cmake)
  # Our own installer script (Polish texts, the optional .asm association).
  set(CPACK_MODULE_PATH ${VELMORA_ROOT}/packaging/windows)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_MUI_ICON ${VELMORA_ROOT}/app/velmora.ico)
  set(CPACK_NSIS_MUI_UNIICON ${VELMORA_ROOT}/app/velmora.ico)
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME velmora)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora <dev@velmora.invalid>")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Edytor asemblera 8051\nEdytor programów w asemblerze Intel 8051 z kolorowaniem składni,\nzamianą liter na wielkie i uruchamianiem asemblera DSM51ASS.EXE.\nZawiera też velmora-highlight, kolorowanie składni w wierszu poleceń,\nvelmora-asm, wbudowany asembler w dialekcie DSM51ASS,\nvelmora-sim, symulator płytki DSM-51 w wierszu poleceń,\ni velmora-lsp, serwer LSP dla innych edytorów.")
  # The Qt and C++ libraries are found by dpkg-shlibdeps; the Polish
  # dialog texts are a package of their own.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
  # The assembler is a 32-bit Windows program: wine runs it only with its
  # 32-bit part.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine, wine32:i386")
endif()

include(CPack)
