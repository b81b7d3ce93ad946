paylune_add_test(test_report_txt LABEL core SOURCES test_report_txt.cpp report_fixture.h)
paylune_add_test(test_report_html LABEL core SOURCES test_report_html.cpp report_fixture.h)
target_compile_definitions(test_report_html PRIVATE SYSTEM_PYTHON3="${SYSTEM_PYTHON3}"
    PAYLUNE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
paylune_add_test(test_report_xlsx LABEL core SOURCES test_report_xlsx.cpp report_fixture.h)
target_compile_definitions(test_report_xlsx PRIVATE SYSTEM_PYTHON3="${SYSTEM_PYTHON3}"
    PAYLUNE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
paylune_add_test(test_export_dialog LABEL gui SOURCES test_export_dialog.cpp report_fixture.h)
