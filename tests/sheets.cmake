# The tables and the remaining small widgets drawn by the program's style, against the sheets they carried.
paylune_add_test(test_table_look LABEL gui SOURCES test_table_look.cpp)
paylune_add_test(test_small_looks LABEL gui SOURCES test_small_looks.cpp)
