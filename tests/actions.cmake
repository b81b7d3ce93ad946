# Screen commands as actions, the shared column fitting, and the screens facing a file another program
# changes: a reload that fails after a stored write, rows deleted meanwhile, a failed first history load.
paylune_add_test(test_column_widths LABEL core SOURCES test_column_widths.cpp)
paylune_add_test(test_screen_actions LABEL gui SOURCES test_screen_actions.cpp)
paylune_add_test(test_store_record_writes LABEL core SOURCES test_store_record_writes.cpp LIBS SQLite::SQLite3)
paylune_add_test(test_write_then_reload LABEL gui SOURCES test_write_then_reload.cpp actions_support.h
    LIBS SQLite::SQLite3)
paylune_add_test(test_history_faults LABEL gui SOURCES test_history_faults.cpp LIBS SQLite::SQLite3)
