# The category totals' one-pass read over most of the months.
paylune_add_test(test_category_totals_order LABEL core SOURCES test_category_totals_order.cpp test_store_fixture.h)
# A table filled at once, against the same rows added one by one.
paylune_add_test(test_table_rows LABEL gui SOURCES test_table_rows.cpp)
