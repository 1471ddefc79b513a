# The studio in process, headless: its time model, its parsers, and a running studio over a
# scratch copy of the assets (transport, live reload, picture); and the program as run.
kelvo_add_test(studio_test SOURCES studio_test.cpp LIBS kelvo_studio LABELS studio TIMEOUT 300)
target_compile_definitions(studio_test PRIVATE CAPTURE_TOOL="$<TARGET_FILE:kelvorandum-capture>"
                                                 STUDIO_PROGRAM="$<TARGET_FILE:kelvorandum-studio>")
add_dependencies(studio_test kelvorandum-capture kelvorandum-studio)

# Editing in a running studio through injected keys and mouse: picture, source lines, undo.
kelvo_add_test(studio_edit_test SOURCES studio_edit_test.cpp LIBS kelvo_studio LABELS studio TIMEOUT 300)
