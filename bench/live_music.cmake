# Live music in the studio: the score's render alone and with its instruments side by side, and in a
# running studio the time from a saved score to the new music playing, with the playhead's jump.
add_executable(bench_live_music bench_live_music.cpp)
target_link_libraries(bench_live_music PRIVATE kelvo_studio)
target_compile_definitions(bench_live_music PRIVATE KELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
