# Backups of the data file, restore and listing from the command line, and one window per data folder.
paylune_add_test(test_backup_rotation LABEL core SOURCES test_backup_rotation.cpp)
paylune_add_test(test_backup_store LABEL core SOURCES test_backup_store.cpp LIBS SQLite::SQLite3)

# The program itself, run as the user runs it, on an offscreen display.
paylune_add_test(test_backup_commands LABEL core SOURCES test_backup_commands.cpp LIBS SQLite::SQLite3)
target_compile_definitions(test_backup_commands PRIVATE PAYLUNE_PROGRAM="$<TARGET_FILE:paylune>")
add_dependencies(test_backup_commands paylune)

paylune_add_test(test_single_instance LABEL gui SOURCES test_single_instance.cpp)
target_compile_definitions(test_single_instance PRIVATE PAYLUNE_PROGRAM="$<TARGET_FILE:paylune>")
add_dependencies(test_single_instance paylune)
