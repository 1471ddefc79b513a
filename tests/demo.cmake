kelvo_add_test(matrix_test SOURCES matrix_test.cpp LIBS kelvo_engine LABELS unit)
kelvo_add_test(demo_test SOURCES demo_test.cpp LIBS kelvo_headless_demo LABELS gl TIMEOUT 300)
kelvo_add_test(silent_demo_test SOURCES silent_demo_test.cpp LIBS kelvo_headless_demo LABELS gl audio TIMEOUT 120)
