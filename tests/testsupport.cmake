# The test-support library (tests/support): temporary folders, file bytes, another program's
# connection to a database file, other processes and users, the store tests' fixture. No Qt: core
# tests link it with paylune_core and GoogleTest, and the benchmarks use its connection.
add_library(paylune_test_support STATIC
    support/raw_db.cpp support/raw_db.h support/files.h support/folders.h support/other_programs.h support/store_test.h)
set_target_properties(paylune_test_support PROPERTIES AUTOMOC OFF)
target_include_directories(paylune_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(paylune_test_support PUBLIC SQLite::SQLite3)
# Another program holding a lock on a file (LockHolder), started by its path.
add_executable(paylune_test_lock_holder support/lock_holder_main.cpp)
target_link_libraries(paylune_test_lock_holder PRIVATE SQLite::SQLite3)
add_dependencies(paylune_test_support paylune_test_lock_holder)
target_compile_definitions(paylune_test_support PUBLIC
    PAYLUNE_LOCK_HOLDER="$<TARGET_FILE:paylune_test_lock_holder>")

# Its Qt part, headers only: a fresh store per test, modal windows and message boxes answered, the
# screens as a user reaches them.
add_library(paylune_test_support_gui INTERFACE
    support/modal.h support/screens.h support/dashboard_screen.h)
target_link_libraries(paylune_test_support_gui INTERFACE paylune_test_support paylune_gui Qt6::Test)

paylune_add_test(test_support_connection LABEL core SOURCES test_support_connection.cpp)
