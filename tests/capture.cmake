# The capture tool, run as a user runs it.
kelvo_add_test(capture_test SOURCES capture_test.cpp LIBS kelvo_engine LABELS e2e TIMEOUT 300)
if(TARGET capture_test)
  target_compile_definitions(capture_test PRIVATE TRACKS_TOOL="$<TARGET_FILE:kelvorandum-tracks>")
  add_dependencies(capture_test kelvorandum-capture kelvorandum-tracks)
endif()
