kelvo_add_test(flash_check_test SOURCES flash_check_test.cpp LIBS kelvo_flashcheck LABELS unit)
