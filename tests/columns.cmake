# Columns that keep money and dates whole at every window size, tooltips for cut cells, the history's
# detail at the window's first size and its fitting that measures only the texts that can be widest.
paylune_add_test(test_columns_history LABEL gui SOURCES test_columns_history.cpp)
paylune_add_test(test_column_rooms LABEL core SOURCES test_column_rooms.cpp)
paylune_add_test(test_columns_screens LABEL gui SOURCES test_columns_screens.cpp)
