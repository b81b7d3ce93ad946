# Bank statements: the reader, the matching, applying to the store, the command, the review dialog.
paylune_add_test(test_statement_reader LABEL core SOURCES test_statement_reader.cpp statement_fixture.h)
paylune_add_test(test_statement_match LABEL core SOURCES test_statement_match.cpp)
paylune_add_test(test_statement_store LABEL core SOURCES test_statement_store.cpp statement_fixture.h test_store_fixture.h LIBS SQLite::SQLite3)
paylune_add_test(test_statement_dialog LABEL gui SOURCES test_statement_dialog.cpp statement_fixture.h)
