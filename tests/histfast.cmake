# The history's detail label, laid out once per text, drawn and measured as QLabel does.
paylune_add_test(test_laid_out_label LABEL gui SOURCES test_laid_out_label.cpp)
