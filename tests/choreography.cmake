# The choreography: the committed track files are what their source compiles to, and every
# track visibly moves the rendered picture.
kelvo_add_test(choreography_test SOURCES choreography_test.cpp LIBS kelvo_sync kelvo_demo_tracks LABELS tool)
target_compile_definitions(choreography_test PRIVATE TRACKS_TOOL="$<TARGET_FILE:kelvorandum-tracks>")
add_dependencies(choreography_test kelvorandum-tracks)
kelvo_add_test(nudge_test SOURCES nudge_test.cpp LIBS kelvo_headless_demo LABELS gl TIMEOUT 600)
# The choreography library in process, as the studio and an editor use it.
kelvo_add_test(choreography_library_test SOURCES choreography_library_test.cpp LIBS kelvo_choreography LABELS unit)
# The choreography as an editable document: operations, undo and redo, saving.
kelvo_add_test(choreography_edit_test SOURCES choreography_edit_test.cpp LIBS kelvo_choreography LABELS unit)
