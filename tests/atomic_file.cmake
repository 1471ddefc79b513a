# The one atomic writer: replaced whole or not at all, attributes and links kept, nothing left behind.
kelvo_add_test(atomic_file_test SOURCES atomic_file_test.cpp LIBS kelvo_atomic_file LABELS unit)
