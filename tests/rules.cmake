# The rules with one home each (months, categories, the paid state, the history's texts) and the dashboard's
# month steps at the edges of the four-digit years.
paylune_add_test(test_rules LABEL core SOURCES test_rules.cpp test_store_fixture.h)
target_link_libraries(test_rules PRIVATE SQLite::SQLite3)
paylune_add_test(test_month_steps LABEL gui SOURCES test_month_steps.cpp dashboard_support.h)
