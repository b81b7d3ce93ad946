# The path to the first window: what start-up spares shows the same sizes, places and pictures.
paylune_add_test(test_start_measures LABEL gui SOURCES test_start_measures.cpp)
