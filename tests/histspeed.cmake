# The history's reads: shown again after a write anywhere, the index its totals come from on new files,
# and the file's stamp that tells whether anything was written.
paylune_add_test(test_history_reload LABEL gui SOURCES test_history_reload.cpp keys_support.h)
paylune_add_test(test_history_store LABEL core SOURCES test_history_store.cpp test_store_fixture.h)
