# Track compiler: choreography source -> Data/_<name>.track files; dumps track files as text; edits
# the source in place; plots tracks as a PNG.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
add_library(kelvo_track_plot STATIC ${CMAKE_CURRENT_SOURCE_DIR}/trackplot/TrackPlot.cpp)
target_include_directories(kelvo_track_plot PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/trackplot)
target_link_libraries(kelvo_track_plot PUBLIC kelvo_sync kelvo_demo_tracks PkgConfig::CAIRO
                      PRIVATE PkgConfig::PANGOCAIRO kelvo_waveform kelvo_atomic_file)

add_executable(kelvorandum-tracks kelvorandum-tracks.cpp)
target_link_libraries(kelvorandum-tracks PRIVATE kelvo_choreography kelvo_command_line kelvo_regular_file
                      kelvo_track_plot kelvo_synth)
