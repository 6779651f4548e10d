include(CheckLinkerFlag)

# Two loadable segments, the code with the read-only data and the written data,
# where the linker can be told so: each segment more is one more mapping for
# the kernel to make at every start. lld keeps the read-only data apart unless
# told otherwise (--no-rosegment), GNU ld the code (-z noseparate-code); a
# static program has nothing to protect after its start (-z norelro).
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  check_linker_flag(CXX "-Wl,--no-rosegment" PRICE_LINKER_NO_ROSEGMENT)
  check_linker_flag(CXX "-Wl,-z,noseparate-code" PRICE_LINKER_NO_SEPARATE_CODE)
  check_linker_flag(CXX "-Wl,-z,norelro" PRICE_LINKER_NO_RELRO)
  # lld starts the written data where the code ends, at the same offset in
  # its page: a few hundred bytes of it may then straddle two pages, one more
  # fault at every start. Each segment on a page of its own keeps it in one.
  check_linker_flag(CXX "-Wl,-z,separate-loadable-segments" PRICE_LINKER_SEPARATE_SEGMENTS)
endif()

# price_program(NAME SOURCES...): a program over the shared core, linked
# statically (PRICE_STATIC) without unused sections, at the top of the build
# folder (build/NAME).
function(price_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE price_core price_warnings)
  if(PRICE_STATIC)
    target_link_options(${name} PRIVATE -static)
    if(PRICE_LINKER_NO_ROSEGMENT)
      target_link_options(${name} PRIVATE -Wl,--no-rosegment)
      if(PRICE_LINKER_SEPARATE_SEGMENTS)
        target_link_options(${name} PRIVATE -Wl,-z,separate-loadable-segments)
      endif()
    elseif(PRICE_LINKER_NO_SEPARATE_CODE)
      target_link_options(${name} PRIVATE -Wl,-z,noseparate-code)
    endif()
    if(PRICE_LINKER_NO_RELRO)
      target_link_options(${name} PRIVATE -Wl,-z,norelro)
    endif()
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
    target_link_options(${name} PRIVATE -Wl,--gc-sections)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
