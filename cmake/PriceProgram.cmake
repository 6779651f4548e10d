# price_program(NAME SOURCES...): a program over the shared core, linked
# statically (PRICE_STATIC) without unused sections, at the top of the build
# folder (build/NAME).
function(price_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE price_core price_warnings)
  if(PRICE_STATIC)
    target_link_options(${name} PRIVATE -static)
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
    target_link_options(${name} PRIVATE -Wl,--gc-sections)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
