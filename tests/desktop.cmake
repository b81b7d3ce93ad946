# The program on the desktop: where its data and logo are found, and its command line run as a real
# process (the package itself is checked by scripts/test.d/50-package.sh).

paylune_add_test(test_data_location LABEL core SOURCES test_data_location.cpp)

paylune_add_test(test_command_line LABEL core SOURCES test_command_line.cpp LIBS SQLite::SQLite3)
target_compile_definitions(test_command_line PRIVATE PAYLUNE_PROGRAM="$<TARGET_FILE:paylune>")
add_dependencies(test_command_line paylune)
