# Start to first frame with an empty shader cache, with and without the warm-up.
add_executable(bench_first_frame bench_first_frame.cpp)
target_link_libraries(bench_first_frame PRIVATE kelvo_engine)
