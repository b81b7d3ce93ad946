# Start-up levers: the first start's creation without syncs, the workbook module loaded on first use,
# the logo and the window icon read as PNG only.

paylune_add_test(test_first_start LABEL core SOURCES test_first_start.cpp LIBS SQLite::SQLite3)
paylune_add_test(test_startup_pictures LABEL gui SOURCES test_startup_pictures.cpp)

# Built in a folder of its own: what lies beside it is up to each case.
paylune_add_test(test_workbook_module LABEL gui SOURCES test_workbook_module.cpp report_fixture.h)
set_target_properties(test_workbook_module PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/module-less)
target_compile_definitions(test_workbook_module PRIVATE SYSTEM_PYTHON3="${SYSTEM_PYTHON3}"
    PAYLUNE_XLSX_MODULE="$<TARGET_FILE:paylune_xlsx>")

paylune_add_test(test_workbook_command LABEL core SOURCES test_workbook_command.cpp LIBS SQLite::SQLite3)
target_compile_definitions(test_workbook_command PRIVATE PAYLUNE_PROGRAM="$<TARGET_FILE:paylune>"
    PAYLUNE_XLSX_MODULE="$<TARGET_FILE:paylune_xlsx>" ${PAYLUNE_MODULE_DEFINITION})
add_dependencies(test_workbook_command paylune)
