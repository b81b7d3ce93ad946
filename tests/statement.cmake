# Bank statements: the reader, the matching, applying to the store, the command, the review dialog.
paylune_add_test(test_statement_reader LABEL core SOURCES test_statement_reader.cpp statement_fixture.h)
