# Updating a month from the recurring payments, the empty-table hints and the save dialog's type and folder.
paylune_add_test(test_month_fill LABEL core SOURCES test_month_fill.cpp test_store_fixture.h)
paylune_add_test(test_month_fill_dialog LABEL gui SOURCES test_month_fill_dialog.cpp dashboard_support.h)
paylune_add_test(test_save_dialog_type LABEL gui SOURCES test_save_dialog_type.cpp report_fixture.h)
