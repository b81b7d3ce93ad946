# The recurring payments screen shown again: read only when the file was written since its last read.
paylune_add_test(test_payments_reload LABEL gui SOURCES test_payments_reload.cpp keys_support.h)
