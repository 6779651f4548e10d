# Installation: the program, its manual page, the README and the licence;
# packages of them for Linux (.deb, from the musl build) and Windows (ZIP).
include(GNUInstallDirs)
install(TARGETS price price-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(price_manual_pages doc/price.1 doc/price-batch.1)
if(WIN32)
  # Windows' layout: bin, the manuals set as plain text in doc, the README and
  # the licence, every text file with CR LF line ends, as Notepad and the
  # console's `type` show them. No troff source: Windows has nothing that
  # reads it. groff comes with man-db (package groff-base).
  find_program(PRICE_GROFF groff REQUIRED)
  set(price_windows_text ${PROJECT_BINARY_DIR}/windows-text)
  set(price_texts)
  foreach(page ${price_manual_pages})
    get_filename_component(name ${page} NAME_WE)
    add_custom_command(
      OUTPUT ${price_windows_text}/doc/${name}.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${PRICE_GROFF} -DINPUT=${PROJECT_SOURCE_DIR}/${page}
              -DOUTPUT=${price_windows_text}/doc/${name}.txt -P ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
      DEPENDS ${page} cmake/WindowsText.cmake
      COMMENT "Setting ${page} as text")
    list(APPEND price_texts ${price_windows_text}/doc/${name}.txt)
  endforeach()
  # The licence file of the ZIP and the MSI: the project's licence, then each
  # component of others that the programs and the library contain, with its
  # licence, and the GPL's text, which GCC's runtime libraries refer to.
  find_file(PRICE_GPL3_TEXT GPL-3 PATHS /usr/share/common-licenses NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(price_more_README)
  set(price_more_LICENSE
      "${PROJECT_SOURCE_DIR}/packaging/third-party-windows.txt|${PRICE_GPL3_TEXT}")
  foreach(file README.md LICENSE)
    get_filename_component(name ${file} NAME_WE)
    string(REPLACE "|" ";" price_more_files "${price_more_${name}}")
    add_custom_command(
      OUTPUT ${price_windows_text}/${name}.txt
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${file} "-DMORE=${price_more_${name}}"
              -DOUTPUT=${price_windows_text}/${name}.txt -P ${PROJECT_SOURCE_DIR}/cmake/WindowsText.cmake
      DEPENDS ${file} ${price_more_files} cmake/WindowsText.cmake
      COMMENT "Writing ${file} with CR LF line ends" VERBATIM)
    list(APPEND price_texts ${price_windows_text}/${name}.txt)
  endforeach()
  add_custom_target(price_windows_texts ALL DEPENDS ${price_texts})
  install(FILES ${price_windows_text}/doc/price.txt ${price_windows_text}/doc/price-batch.txt
          DESTINATION doc)
  install(FILES ${price_windows_text}/README.txt ${price_windows_text}/LICENSE.txt DESTINATION .)

  # The Windows Installer package (wixl and msibuild, package wixl and
  # msitools): `cmake --build out/windows --target msi` gives
  # packages/price-VERSION-win64.msi, of the programs, their manuals, the
  # README and the licence (the installation's default component). libprice
  # is for developers, who take it from the ZIP.
  find_program(PRICE_WIXL wixl)
  find_program(PRICE_MSIBUILD msibuild)
  find_program(PRICE_MSIINFO msiinfo)
  if(PRICE_WIXL AND PRICE_MSIBUILD AND PRICE_MSIINFO)
    set(price_msi ${PROJECT_BINARY_DIR}/packages/price-${PROJECT_VERSION}-win64.msi)
    set(price_msi_stage ${PROJECT_BINARY_DIR}/msi-stage)
    add_custom_command(
      OUTPUT ${price_msi}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${price_msi_stage}
      COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${price_msi_stage} --strip
              --component Unspecified
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSTAGE=${price_msi_stage}
              -DVERSION=${PROJECT_VERSION} -DOUTPUT=${price_msi} -DWIXL=${PRICE_WIXL}
              -DMSIBUILD=${PRICE_MSIBUILD} -DMSIINFO=${PRICE_MSIINFO}
              -P ${PROJECT_SOURCE_DIR}/cmake/BuildMsi.cmake
      DEPENDS price price-batch price_windows_texts packaging/price.wxs.in cmake/BuildMsi.cmake
      COMMENT "Building the Windows Installer package")
    add_custom_target(msi DEPENDS ${price_msi})
  endif()
else()
  # Debian's layout: manual pages and changelogs compressed, the licence in the
  # copyright file (and nowhere else), and, in the .deb only, the reason the
  # programs are static told to lintian.
  find_program(PRICE_GZIP gzip REQUIRED)
  set(price_packaged ${PROJECT_BINARY_DIR}/packaged)
  set(price_compressed)
  foreach(file ${price_manual_pages} packaging/changelog)
    get_filename_component(name ${file} NAME)
    add_custom_command(
      OUTPUT ${price_packaged}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${price_packaged}
      COMMAND ${PRICE_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${file} > ${price_packaged}/${name}.gz
      DEPENDS ${file}
      COMMENT "Compressing ${file}")
    list(APPEND price_compressed ${price_packaged}/${name}.gz)
  endforeach()
  add_custom_target(price_packaged_docs ALL DEPENDS ${price_compressed})
  install(FILES ${price_packaged}/price.1.gz ${price_packaged}/price-batch.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md packaging/copyright ${price_packaged}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Where bash-completion looks: share/bash-completion/completions under each
  # of XDG_DATA_DIRS, by default /usr/local/share and /usr/share.
  install(FILES packaging/bash-completion/price-batch
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
  # Only the package installs this (see CPACK_COMPONENTS_ALL below); a plain
  # `cmake --install` does not.
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME price COMPONENT deb EXCLUDE_FROM_ALL)
  # GNU strip keeps the .comment section, where the compilers and the linker
  # leave their names and versions; a stripped program has no use for it.
  if(CMAKE_OBJCOPY)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        foreach(program price price-batch)
          execute_process(
            COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
      endif()")
  endif()
endif()

set(CPACK_PACKAGE_NAME price)
set(CPACK_PACKAGE_VENDOR "The price developers")
set(CPACK_PACKAGE_CONTACT "The price developers <price@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console price calculator: one request in, one reply line")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/packaging/description)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # No Homepage field: the project has no page of its own yet.
  # The programs' package: what `cmake --install` installs of them and the deb
  # component.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  if(PRICE_PACKAGE_PROGRAMS)
    set(CPACK_COMPONENTS_ALL Unspecified deb)
  endif()
  set(CPACK_COMPONENT_UNSPECIFIED_GROUP programs)
  set(CPACK_COMPONENT_DEB_GROUP programs)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME price)
  # Linked statically (PRICE_STATIC); otherwise let dpkg-shlibdeps find the libraries.
  if(NOT PRICE_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()
# The library's packages, libprice1 and libprice-dev, where the build has it.
if(PRICE_BUILD_LIBRARY AND NOT WIN32)
  include(cmake/PriceLibraryPackages.cmake)
endif()
if(NOT WIN32)
  # Built-Using: the source packages whose code each .deb's binaries carry,
  # linked statically or compiled in from headers (see packaging/copyright).
  include(cmake/BuiltUsing.cmake)
  set(price_fast_float_header ${PRICE_FAST_FLOAT_INCLUDE_DIR}/fast_float/fast_float.h)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT PRICE_NO_CXX_RUNTIME)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.a
                    OUTPUT_VARIABLE price_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                    OUTPUT_VARIABLE price_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(PRICE_NO_CXX_RUNTIME)
    # The musl toolchain: musl's libc.a, libc++'s headers, compiler-rt.
    set(price_program_parts ${PRICE_MUSL_DIR}/libc.a ${PRICE_LIBCXX_INCLUDE_DIR}/__config
                            ${price_clang_builtins})
  elseif(PRICE_STATIC)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libc.a
                    OUTPUT_VARIABLE price_libc OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(price_program_parts ${price_libc} ${price_libstdcxx} ${price_libgcc})
  else()
    set(price_program_parts)
  endif()
  price_built_using(CPACK_PRICE_BUILT_USING_price ${price_program_parts} ${price_fast_float_header})
  if(PRICE_BUILD_LIBRARY)
    # Linked with -static-libgcc -static-libstdc++.
    price_built_using(CPACK_PRICE_BUILT_USING_libprice${PROJECT_VERSION_MAJOR}
                      ${price_libstdcxx} ${price_libgcc} ${price_fast_float_header})
    price_built_using(CPACK_PRICE_BUILT_USING_libprice-dev ${price_libstdcxx}
                      ${price_fast_float_header})
    # The Python module's compiled part: the library's objects, -lgcc.
    price_built_using(CPACK_PRICE_BUILT_USING_python3-price ${price_libgcc}
                      ${price_fast_float_header})
  endif()
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianPackageFixes.cmake)
endif()
include(CPack)
