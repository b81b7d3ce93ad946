# The category totals' one-pass read over most of the months.
paylune_add_test(test_category_totals_order LABEL core SOURCES test_category_totals_order.cpp test_store_fixture.h)
