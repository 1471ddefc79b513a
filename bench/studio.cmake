# The studio as its user feels it: interface updates and pictures a second while playing,
# scrubbing and dragging a key; an edit's way to the picture; the CPU it takes at rest.
add_executable(bench_studio bench_studio.cpp)
target_link_libraries(bench_studio PRIVATE kelvo_studio)
target_compile_definitions(bench_studio PRIVATE KELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# --lanes: the lanes' survey runs the capture tool built beside it.
target_compile_definitions(bench_studio PRIVATE CAPTURE_TOOL="$<TARGET_FILE:kelvorandum-capture>")
add_dependencies(bench_studio kelvorandum-capture)
