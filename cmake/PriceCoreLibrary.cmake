# price_core_library(NAME SOURCES...): a static library of the shared core, its
# headers beside its sources, built with every function and datum in a
# section of its own: every run maps the whole program, so the less it
# carries, the faster it starts.
function(price_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE price_warnings)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
  endif()
endfunction()
