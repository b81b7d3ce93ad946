# The dialogs' look drawn by the program's style, compared pixel by pixel with the sheet it replaces.
paylune_add_test(test_dialog_look LABEL gui SOURCES test_dialog_look.cpp)
