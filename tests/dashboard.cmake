# The main window, the dashboard and the entry and mark-paid dialogs.
paylune_add_test(test_app LABEL gui SOURCES test_app.cpp)
paylune_add_test(test_dashboard LABEL gui SOURCES test_dashboard.cpp dashboard_support.h)
paylune_add_test(test_dashboard_actions LABEL gui SOURCES test_dashboard_actions.cpp dashboard_support.h)
paylune_add_test(test_entry_dialogs LABEL gui SOURCES test_entry_dialogs.cpp)
