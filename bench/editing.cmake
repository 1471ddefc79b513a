# The choreography editor on the shipped source: a parse, and each kind of edit made and taken back.
add_executable(bench_editing bench_editing.cpp)
target_link_libraries(bench_editing PRIVATE kelvo_choreography benchmark::benchmark)
target_compile_definitions(bench_editing PRIVATE KELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
