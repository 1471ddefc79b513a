# The studio's flash and cost lanes: their survey over a stand-in worker (what an edit has measured
# again, and every way a worker can fail), then a running studio surveyed by the capture tool.
kelvo_add_test(studio_lanes_test SOURCES studio_lanes_test.cpp LIBS kelvo_studio LABELS studio TIMEOUT 600)
target_compile_definitions(studio_lanes_test PRIVATE CAPTURE_TOOL="$<TARGET_FILE:kelvorandum-capture>")
add_dependencies(studio_lanes_test kelvorandum-capture)
