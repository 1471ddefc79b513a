# What capturing costs beside rendering: render-only, PNG and MP4 over the same frames.
add_executable(bench_capture bench_capture.cpp)
target_link_libraries(bench_capture PRIVATE kelvo_capture kelvo_headless_demo)
