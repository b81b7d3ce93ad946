# Texts holding emoji measured and drawn once, and the save dialog kept for the run.
paylune_add_test(test_kept_dialogs LABEL gui SOURCES test_kept_dialogs.cpp)
