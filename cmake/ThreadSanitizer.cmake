# ThreadSanitizer build (ARBORA_TSAN), with clang: `make test-tsan`.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ARBORA_TSAN needs clang: configure with CXX=clang++-14 (see `make test-tsan`).")
endif()
if(ARBORA_SANITIZE OR ARBORA_FUZZ)
  message(FATAL_ERROR "ARBORA_TSAN cannot be combined with ARBORA_SANITIZE or ARBORA_FUZZ.")
endif()
# -O1 keeps the instrumented tests quick; the frame pointers give whole
# stacks in the reports.
set(CMAKE_CXX_FLAGS_TSAN "-O1 -g")
add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
add_link_options(-fsanitize=thread)
# clang links the runtime into programs only, which export it to the
# modules they load; the component's library file links with --no-undefined,
# which the runtime's symbols would fail. The flags below come after a
# target's own on the link line, so they turn that check back off for
# libraries and modules.
string(APPEND CMAKE_SHARED_LIBRARY_CREATE_CXX_FLAGS " -Wl,-z,undefs")
