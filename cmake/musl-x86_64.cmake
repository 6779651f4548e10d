# Static programs for Linux x86-64 on musl (Debian packages musl-dev, clang, lld,
# libclang-rt-14-dev and libc++-14-dev): clang compiles against musl's C headers
# and libc++'s C++ headers, and links musl's libc.a and nothing of a C++
# runtime. Such a program starts almost as fast as one with no C library at all.
#
# Only header-only parts of the C++ library can be used: no exceptions, no RTTI,
# no iostreams, no std::thread, no operator new (PRICE_NO_CXX_RUNTIME tells the
# build so).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-linux-musl)
set(CMAKE_CXX_COMPILER_TARGET x86_64-linux-musl)

set(PRICE_MUSL_DIR /usr/lib/x86_64-linux-musl CACHE PATH "musl's start files and libc.a")
set(PRICE_MUSL_INCLUDE_DIR /usr/include/x86_64-linux-musl CACHE PATH "musl's C headers")
set(PRICE_LIBCXX_INCLUDE_DIR /usr/lib/llvm-14/include/c++/v1 CACHE PATH "libc++'s headers")
execute_process(COMMAND clang -print-resource-dir OUTPUT_VARIABLE price_clang_resource_dir
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND clang --rtlib=compiler-rt -print-libgcc-file-name
                OUTPUT_VARIABLE price_clang_builtins OUTPUT_STRIP_TRAILING_WHITESPACE)

# No system headers but these, in this order; contraction off, so that every
# product and sum is rounded as the code writes it.
set(price_musl_flags
    "-nostdinc -isystem ${PRICE_LIBCXX_INCLUDE_DIR} -isystem ${price_clang_resource_dir}/include -isystem ${PRICE_MUSL_INCLUDE_DIR} -ffp-contract=off")
set(CMAKE_C_FLAGS_INIT "${price_musl_flags}")
set(CMAKE_CXX_FLAGS_INIT "${price_musl_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
# The compile flags come along to the link (for link-time optimisation); the
# header search ones are of no use there. The link-time inliner is allowed
# about twice its default: at the default, whether the common line's read is
# inlined into the loop over lines depends on how many other callers it has
# (the long line's, the one request's), and as a call it costs 17 instructions
# a line (138.5 against 120.4).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -nostdlib -fuse-ld=lld -Wno-unused-command-line-argument -Wl,-mllvm,-inline-threshold=450")

# musl's start files around the objects, then the C library and the compiler's
# own helper routines.
foreach(language C CXX)
  set(CMAKE_${language}_LINK_EXECUTABLE
      "<CMAKE_${language}_COMPILER> <FLAGS> <CMAKE_${language}_LINK_FLAGS> <LINK_FLAGS> ${PRICE_MUSL_DIR}/crt1.o ${PRICE_MUSL_DIR}/crti.o <OBJECTS> -o <TARGET> <LINK_LIBRARIES> ${PRICE_MUSL_DIR}/libc.a ${price_clang_builtins} ${PRICE_MUSL_DIR}/crtn.o")
endforeach()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(PRICE_NO_CXX_RUNTIME ON)
