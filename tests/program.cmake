# End-to-end runs of the built demo.
kelvo_add_test(program_test SOURCES program_test.cpp LIBS kelvo_demo_tracks LABELS e2e TIMEOUT 300)
add_dependencies(program_test kelvorandum kelvorandum-capture)
