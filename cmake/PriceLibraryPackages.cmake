# The library's Debian packages, beside the programs' one: libprice1, the
# shared library alone, and libprice-dev, what a program that uses it is built
# with (headers, the static library, the CMake package and the pkg-config
# file). Each carries the copyright file and the changelog, installed by the
# package alone (components of their own, left out of `cmake --install`).
foreach(package libprice1 libprice-dev python3-price)
  if(package STREQUAL libprice1)
    set(component library_deb)
  elseif(package STREQUAL libprice-dev)
    set(component development_deb)
  else()
    set(component python_deb)
  endif()
  install(FILES packaging/copyright ${price_packaged}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
# python3-price, the Python module with its compiled part (built from the
# library's objects, for CPython 3.11 and later through the limited API),
# where Debian's Python looks for modules of every version.
if(TARGET price_python)
  file(GLOB price_python_files CONFIGURE_DEPENDS python/price/*.py)
  install(FILES ${price_python_files} python/price/py.typed
          DESTINATION lib/python3/dist-packages/price COMPONENT python_deb EXCLUDE_FROM_ALL)
  install(TARGETS price_python LIBRARY DESTINATION lib/python3/dist-packages/price
          COMPONENT python_deb EXCLUDE_FROM_ALL)
  # Stripped, without the start files' .comment section, as libprice is.
  if(CMAKE_OBJCOPY)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/python3/dist-packages/price/$<TARGET_FILE_NAME:price_python>\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT python_deb EXCLUDE_FROM_ALL)
  endif()
endif()
list(APPEND CPACK_COMPONENTS_ALL library library_deb development development_deb)
if(TARGET price_python)
  list(APPEND CPACK_COMPONENTS_ALL python_deb)
else()
  message(STATUS "python3-price is not packaged: the Python module is not built")
endif()
set(CPACK_COMPONENT_PYTHON_DEB_GROUP python)
set(CPACK_COMPONENT_LIBRARY_GROUP runtime)
set(CPACK_COMPONENT_LIBRARY_DEB_GROUP runtime)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP development)
set(CPACK_COMPONENT_DEVELOPMENT_DEB_GROUP development)

# Each package's description starts with a summary of its own. CPack would
# put the shared summary before each, unless that is its default: the
# programs' package gets it as its own first line instead.
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}")
file(READ ${CPACK_PACKAGE_DESCRIPTION_FILE} price_programs_description)
string(APPEND CPACK_DEBIAN_PROGRAMS_DESCRIPTION "\n${price_programs_description}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(price_library_summary "price rule as a C library: a request in, its reply line out")
string(CONCAT price_library_body
  "libprice computes what the price program replies to a request, in the\n"
  "calling program's own memory: price_reply() writes the reply line to the\n"
  "bytes of a request, and price_of() prices an area code and a quantity\n"
  "already read. It allocates nothing, keeps no state and may be called from\n"
  "any thread.\n\n")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libprice${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "${price_library_summary}\n${price_library_body}This package holds the shared library.")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The symbols it exports, the names of price.h that libprice.def lists for the
# DLL (the CI checks that the library exports no others), each since this
# version.
set(price_symbols ${PROJECT_BINARY_DIR}/packaging/symbols)
file(WRITE ${price_symbols}
     "libprice.so.${PROJECT_VERSION_MAJOR} libprice${PROJECT_VERSION_MAJOR} #MINVER#\n"
     "* Build-Depends-Package: libprice-dev\n")
file(STRINGS src/library/libprice.def price_exports REGEX "^  price_[a-z_]+$")
foreach(symbol ${price_exports})
  string(STRIP "${symbol}" symbol)
  file(APPEND ${price_symbols} " ${symbol}@Base ${PROJECT_VERSION}\n")
endforeach()
# ldconfig runs on dpkg's trigger, once for all packages installed together.
# CPack also writes a postinst and a postrm that call it (lintian:
# maintscript-calls-ldconfig); cmake/DebianPackageFixes.cmake takes them out.
set(price_triggers ${PROJECT_BINARY_DIR}/packaging/triggers)
file(WRITE ${price_triggers} "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${price_symbols} ${price_triggers})
list(APPEND CPACK_PRICE_LDCONFIG_BY_TRIGGER libprice${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libprice-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libprice${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "${price_library_summary} (development files)\n${price_library_body}This package holds the headers, the static library, the CMake package and\nthe pkg-config file.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-price)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The compiled part needs the C library alone (found by dpkg-shlibdeps) and
# a Python that has the limited API of 3.11. Its Python files are
# byte-compiled as it is installed and the compiled files removed before it
# is (postinst, prerm).
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= 3.11)")
foreach(script postinst prerm)
  # Named as dpkg names them in the control archive.
  configure_file(packaging/python3-price.${script} ${PROJECT_BINARY_DIR}/packaging/python3-price/${script}
                 COPYONLY)
  list(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
       ${PROJECT_BINARY_DIR}/packaging/python3-price/${script})
endforeach()
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-numpy)
# price.dask, the one module that needs Dask.
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-distributed, python3-dask")
string(CONCAT CPACK_DEBIAN_PYTHON_DESCRIPTION
  "price rule for Python: replies to requests, and prices of arrays\n"
  "The module price computes what the price program replies to a request,\n"
  "with libprice's code built into it: price.reply() answers one request,\n"
  "price.replies() a whole input as price-batch does, price.replies_into()\n"
  "the lines of a piece of input into a buffer, price.of() prices an area\n"
  "code and a quantity, and price.of_each() prices numpy arrays of them in\n"
  "one call. python3 -m price.csv adds the replies to a CSV file, and\n"
  "price.dask answers files of request lines, and prices Dask DataFrames,\n"
  "on a Dask cluster.")
