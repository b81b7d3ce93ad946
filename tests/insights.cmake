# A payment's history, debt projections, due dates and the months as a chart.
paylune_add_test(test_insights_rules LABEL core SOURCES test_insights_rules.cpp)
paylune_add_test(test_payment_history LABEL core SOURCES test_payment_history.cpp test_store_fixture.h)
paylune_add_test(test_insights_views LABEL gui SOURCES test_insights_views.cpp)
