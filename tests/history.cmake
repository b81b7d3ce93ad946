# tests of this area are registered here with paylune_add_test
paylune_add_test(test_history LABEL gui SOURCES test_history.cpp)
