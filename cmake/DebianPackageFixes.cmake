# Run by cpack after it has made the .deb files (CPACK_POST_BUILD_SCRIPTS):
# each package gets what CPack cannot give it. CPack has no Built-Using
# field, so each package's, computed at configure time in
# CPACK_PRICE_BUILT_USING_<package>, is added to its control file. And
# CPack writes a postinst and a postrm that call ldconfig into a package with
# a shared library in /usr/lib/*/; a package named in
# CPACK_PRICE_LDCONFIG_BY_TRIGGER has dpkg's ldconfig trigger instead, so
# those scripts are taken out.
find_program(PRICE_DPKG_DEB dpkg-deb REQUIRED)

# A package that cannot be mended is removed, so that none goes out without
# its fields.
function(price_fail deb why)
  file(REMOVE ${deb})
  message(FATAL_ERROR "${deb} removed: ${why}")
endfunction()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  if(CPACK_PRICE_BUILT_USING_UNKNOWN)
    price_fail(${deb} "its Built-Using is not known: ${CPACK_PRICE_BUILT_USING_UNKNOWN}")
  endif()
  execute_process(COMMAND ${PRICE_DPKG_DEB} --field ${deb} Package OUTPUT_VARIABLE package
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    price_fail(${deb} "dpkg-deb cannot read it")
  endif()
  set(built_using "${CPACK_PRICE_BUILT_USING_${package}}")
  if(package IN_LIST CPACK_PRICE_LDCONFIG_BY_TRIGGER)
    set(by_trigger ON)
  else()
    set(by_trigger OFF)
  endif()
  if(built_using STREQUAL "" AND NOT by_trigger)
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${PRICE_DPKG_DEB} --raw-extract ${deb} ${tree} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    price_fail(${deb} "dpkg-deb cannot unpack it")
  endif()
  if(NOT built_using STREQUAL "")
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "\n+$" "\n" control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}Built-Using: ${built_using}\n")
  endif()
  if(by_trigger)
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  endif()
  execute_process(COMMAND ${PRICE_DPKG_DEB} --root-owner-group -Zxz --build ${tree} ${deb}
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    price_fail(${deb} "dpkg-deb cannot build it again")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
