paylune_add_test(test_formats LABEL core SOURCES test_formats.cpp)
