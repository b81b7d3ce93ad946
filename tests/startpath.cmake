# The path to the first window: what start-up spares shows the same sizes, places and pictures.
paylune_add_test(test_start_measures LABEL gui SOURCES test_start_measures.cpp)

# Built in a folder of its own: what lies beside it is up to each case.
paylune_add_test(test_ofx_module LABEL gui SOURCES test_ofx_module.cpp statement_fixture.h)
set_target_properties(test_ofx_module PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/ofx-module-less)
target_compile_definitions(test_ofx_module PRIVATE PAYLUNE_OFX_MODULE="$<TARGET_FILE:paylune_ofx>")
