# Faults found by attacking the running program: a comma-decimal locale, hostile export targets, two
# starts racing the upgrade, amounts beyond the bound and stored bytes that are no UTF-8.

# The locale tests need a comma-decimal locale. It is generated here from the definitions of Debian's
# locales package, so a machine without it installed (a fresh CI box) still runs them; when it cannot be
# made, the fixture fails and the tests that need it are reported as not run, never skipped quietly.
set(PAYLUNE_COMMA_LOCALE de_DE.UTF-8)
set(PAYLUNE_LOCALE_DIR ${CMAKE_CURRENT_BINARY_DIR}/locales)
find_program(PAYLUNE_LOCALEDEF localedef REQUIRED)
add_test(NAME make_comma_locale
    COMMAND sh -c "mkdir -p '${PAYLUNE_LOCALE_DIR}' && '${PAYLUNE_LOCALEDEF}' -i de_DE -f UTF-8 '${PAYLUNE_LOCALE_DIR}/${PAYLUNE_COMMA_LOCALE}'")
set_tests_properties(make_comma_locale PROPERTIES FIXTURES_SETUP comma_locale LABELS core)

# Runs a registered test under the comma-decimal locale (the GUI ones take it up in QApplication).
function(paylune_under_comma_locale name)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED comma_locale
        ENVIRONMENT_MODIFICATION "LC_ALL=set:${PAYLUNE_COMMA_LOCALE};LOCPATH=set:${PAYLUNE_LOCALE_DIR}")
    target_compile_definitions(${name} PRIVATE PAYLUNE_COMMA_LOCALE="${PAYLUNE_COMMA_LOCALE}")
endfunction()

paylune_add_test(test_faults_locale LABEL core SOURCES test_faults_locale.cpp report_fixture.h)
target_compile_definitions(test_faults_locale PRIVATE SYSTEM_PYTHON3="${SYSTEM_PYTHON3}"
    PAYLUNE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
paylune_under_comma_locale(test_faults_locale)

paylune_add_test(test_faults_window LABEL gui SOURCES test_faults_window.cpp dashboard_support.h report_fixture.h
    LIBS SQLite::SQLite3)
paylune_under_comma_locale(test_faults_window)

paylune_add_test(test_faults_export_targets LABEL core SOURCES test_faults_export_targets.cpp report_fixture.h
    LIBS SQLite::SQLite3)

paylune_add_test(test_faults_startup_race LABEL core SOURCES test_faults_startup_race.cpp LIBS SQLite::SQLite3)

paylune_add_test(test_faults_text LABEL core SOURCES test_faults_text.cpp LIBS SQLite::SQLite3)
target_compile_definitions(test_faults_text PRIVATE SYSTEM_PYTHON3="${SYSTEM_PYTHON3}")
