# The recurring payment form and the recurring payments screen.
paylune_add_test(test_recurring_dialog LABEL gui SOURCES test_recurring_dialog.cpp)
