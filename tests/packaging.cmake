# The party archive and the Debian package, made as `make dist` and `make package` make them,
# then unpacked (or installed, where the test may) and run headless.
kelvo_add_test(packaging_test SOURCES packaging_test.cpp LABELS package TIMEOUT 900)
target_compile_definitions(packaging_test PRIVATE
  KELVO_DEMO="$<TARGET_FILE:kelvorandum>"
  KELVO_STUDIO="$<$<TARGET_EXISTS:kelvorandum-studio>:$<TARGET_FILE:kelvorandum-studio>>"
  KELVO_SANITIZED=$<BOOL:${KELVO_SANITIZE}>)
add_dependencies(packaging_test kelvorandum kelvorandum-capture kelvorandum-tracks)
