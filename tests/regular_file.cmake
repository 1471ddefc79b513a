# Bounded whole-file reading, the way every plain library and tool reads its input.
kelvo_add_test(regular_file_test SOURCES regular_file_test.cpp LIBS kelvo_regular_file LABELS unit)
