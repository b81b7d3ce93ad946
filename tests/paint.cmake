# The painted frames, buttons and labels, against the style sheets they stand in for.
paylune_add_test(test_painted LABEL gui SOURCES test_painted.cpp)
