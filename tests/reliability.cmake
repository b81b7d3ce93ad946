# Faults, bad input and nothing lost: crash safety, files found at start-up, another program holding
# the file, hostile input, the fuzz corpus replay.

set(PAYLUNE_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)
set(PAYLUNE_FUZZ_ENTRY_SOURCES
    ${PAYLUNE_FUZZ_DIR}/parse_amount.cpp ${PAYLUNE_FUZZ_DIR}/parse_month.cpp ${PAYLUNE_FUZZ_DIR}/parse_whole.cpp
    ${PAYLUNE_FUZZ_DIR}/money_text.cpp ${PAYLUNE_FUZZ_DIR}/compose_txt.cpp ${PAYLUNE_FUZZ_DIR}/compose_html.cpp
    ${PAYLUNE_FUZZ_DIR}/export_xlsx.cpp
    ${PAYLUNE_FUZZ_DIR}/statement_csv.cpp ${PAYLUNE_FUZZ_DIR}/statement_ofx.cpp)
paylune_add_test(test_fuzz_replay LABEL core SOURCES test_fuzz_replay.cpp ${PAYLUNE_FUZZ_ENTRY_SOURCES})
target_include_directories(test_fuzz_replay PRIVATE ${PAYLUNE_FUZZ_DIR})
target_compile_definitions(test_fuzz_replay PRIVATE PAYLUNE_FUZZ_CORPUS="${PAYLUNE_FUZZ_DIR}/corpus")

add_executable(crash_writer crash_writer.cpp)
target_include_directories(crash_writer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(crash_writer PRIVATE paylune_core)
paylune_add_test(test_crash_safety LABEL core SOURCES test_crash_safety.cpp LIBS SQLite::SQLite3)
target_compile_definitions(test_crash_safety PRIVATE PAYLUNE_CRASH_WRITER="$<TARGET_FILE:crash_writer>")
add_dependencies(test_crash_safety crash_writer)

paylune_add_test(test_startup_files LABEL core SOURCES test_startup_files.cpp LIBS SQLite::SQLite3)

paylune_add_test(test_lock_contention LABEL core SOURCES test_lock_contention.cpp LIBS SQLite::SQLite3)

paylune_add_test(test_bad_input LABEL core SOURCES test_bad_input.cpp LIBS SQLite::SQLite3)
target_compile_definitions(test_bad_input PRIVATE PAYLUNE_PYTHON="${SYSTEM_PYTHON3}"
    PAYLUNE_SOURCE_TESTS="${CMAKE_CURRENT_SOURCE_DIR}")

paylune_add_test(test_reliability_window LABEL gui SOURCES test_reliability_window.cpp LIBS SQLite::SQLite3)
