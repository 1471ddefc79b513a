# The music clock on the disk audio driver: offset, jitter, pause and seek error.
add_executable(bench_clock bench_clock.cpp)
target_link_libraries(bench_clock PRIVATE kelvo_engine)
