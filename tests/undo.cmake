# Taking changes back and making them again, at the store level.
paylune_add_test(test_undo_store LABEL core SOURCES test_undo_store.cpp test_store_fixture.h LIBS SQLite::SQLite3)
