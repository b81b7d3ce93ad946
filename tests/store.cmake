# tests of this area are registered here with paylune_add_test
paylune_add_test(test_database LABEL core SOURCES test_database.cpp test_store_fixture.h)
# The connection kept between calls follows the file at the path.
paylune_add_test(test_kept_connection LABEL core SOURCES test_kept_connection.cpp test_store_fixture.h)
paylune_add_test(test_store_months LABEL core SOURCES test_store_months.cpp test_store_fixture.h)
paylune_add_test(test_store_entries LABEL core SOURCES test_store_entries.cpp test_store_fixture.h)
paylune_add_test(test_store_recurring LABEL core SOURCES test_store_recurring.cpp test_store_fixture.h)
