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
# python3-price, the Python module, where Debian's Python looks for modules
# of every version.
install(FILES python/price/__init__.py python/price/dask.py python/price/py.typed
        DESTINATION lib/python3/dist-packages/price COMPONENT python_deb EXCLUDE_FROM_ALL)
list(APPEND CPACK_COMPONENTS_ALL library library_deb development development_deb python_deb)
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
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3:any, libprice${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-numpy)
# price.dask, the one module that needs Dask.
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-distributed, python3-dask")
string(CONCAT CPACK_DEBIAN_PYTHON_DESCRIPTION
  "price rule for Python: replies to requests, and prices of arrays\n"
  "The module price calls libprice, which computes what the price program\n"
  "replies to a request: price.reply() answers one request, price.replies()\n"
  "a buffer of request lines as price-batch does, price.of() prices an area\n"
  "code and a quantity, and price.of_each() prices numpy arrays of them in\n"
  "one call to the library. price.dask answers files of request lines, and\n"
  "prices Dask DataFrames, on a Dask cluster.")
