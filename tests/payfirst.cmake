# A cell of plain text drawn with its text laid out once, against the style's own drawing of it.
paylune_add_test(test_plain_cell LABEL gui SOURCES test_plain_cell.cpp)
