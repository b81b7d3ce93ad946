# A payment's history and the category totals as read now, against the statements that read them in SQL.
paylune_add_test(test_history_reads LABEL core SOURCES test_history_reads.cpp test_store_fixture.h)
