# The history's listings read ahead after the window's first frame, and the first show that takes them.
paylune_add_test(test_history_read_ahead LABEL gui SOURCES test_history_read_ahead.cpp)
