# price_built_using(VARIABLE FILE...): the Debian source packages, with their
# exact versions, that the files given (static libraries, start files,
# headers whose code is compiled in) come from, in the form of a Built-Using
# field: "musl (= 1.2.3-1), fast-float (= 3.9.0-1)". Each file's package is
# found by dpkg-query on this machine, at configure time, so the field names
# what this build really used. Where that cannot be found (no dpkg, or a file
# no installed package holds), the build goes on, but
# CPACK_PRICE_BUILT_USING_UNKNOWN says why, and cpack then makes no .deb
# (cmake/DebianPackageFixes.cmake): a licence record must not leave out what
# it cannot name.
function(price_built_using variable)
  find_program(PRICE_DPKG_QUERY dpkg-query)
  set(${variable} "" PARENT_SCOPE)
  if(NOT PRICE_DPKG_QUERY)
    set(CPACK_PRICE_BUILT_USING_UNKNOWN "no dpkg-query to name the source packages" PARENT_SCOPE)
    return()
  endif()
  set(sources)
  foreach(file IN LISTS ARGN)
    file(REAL_PATH "${file}" real)
    execute_process(COMMAND ${PRICE_DPKG_QUERY} --search "${real}" OUTPUT_VARIABLE owners
                    RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
      set(CPACK_PRICE_BUILT_USING_UNKNOWN "no installed Debian package holds ${real}" PARENT_SCOPE)
      return()
    endif()
    # "package[:arch]: path"; the first owner is enough.
    string(REGEX REPLACE "[:,].*" "" package "${owners}")
    execute_process(COMMAND ${PRICE_DPKG_QUERY} --show "--showformat=\${source:Package} (= \${source:Version})"
                            ${package}
                    OUTPUT_VARIABLE source COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND sources "${source}")
  endforeach()
  list(REMOVE_DUPLICATES sources)
  list(JOIN sources ", " field)
  set(${variable} "${field}" PARENT_SCOPE)
endfunction()
