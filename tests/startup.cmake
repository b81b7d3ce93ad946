# Start-up: the work put off until the window's first frame.
paylune_add_test(test_first_frame LABEL gui SOURCES test_first_frame.cpp)
