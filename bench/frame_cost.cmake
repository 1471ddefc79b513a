# One whole frame with today's shaders against the baseline ones in bench/baseline/.
add_executable(bench_frame_cost bench_frame_cost.cpp)
target_link_libraries(bench_frame_cost PRIVATE kelvo_headless_demo)
