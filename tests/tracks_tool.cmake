# The track compiler, run as a program; its output is read back through the sync-track player.
kelvo_add_test(tracks_tool_test SOURCES tracks_tool_test.cpp LIBS kelvo_sync kelvo_demo_tracks LABELS tool)
target_compile_definitions(tracks_tool_test PRIVATE TRACKS_TOOL="$<TARGET_FILE:kelvorandum-tracks>")
add_dependencies(tracks_tool_test kelvorandum-tracks)
# The track plot's drawing, read back from its PNG.
kelvo_add_test(track_plot_test SOURCES track_plot_test.cpp LIBS kelvo_track_plot LABELS unit)
# Kills a tool between two of its renames, for the tests of writes that are all or nothing.
add_library(kelvo_kill_at_rename SHARED KillAtRename.cpp)
target_link_libraries(kelvo_kill_at_rename PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(tracks_tool_test PRIVATE KILL_AT_RENAME="$<TARGET_FILE:kelvo_kill_at_rename>")
add_dependencies(tracks_tool_test kelvo_kill_at_rename)
# Plain, even in a sanitized build: it is preloaded into a program that brings its own runtime.
target_compile_options(kelvo_kill_at_rename PRIVATE -fno-sanitize=all)
target_link_options(kelvo_kill_at_rename PRIVATE -fno-sanitize=all)
