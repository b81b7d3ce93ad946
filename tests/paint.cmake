# The painted frames, buttons and labels, against the style sheets they stand in for.
paylune_add_test(test_painted LABEL gui SOURCES test_painted.cpp)
# Table headings measured and drawn once, against headings measured and drawn afresh.
paylune_add_test(test_kept_headings LABEL gui SOURCES test_kept_headings.cpp)
