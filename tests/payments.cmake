# tests of this area are registered here with paylune_add_test
