# The recurring payment form and the recurring payments screen.
paylune_add_test(test_recurring_dialog LABEL gui SOURCES test_recurring_dialog.cpp)
paylune_add_test(test_payments_manager LABEL gui SOURCES test_payments_manager.cpp)
