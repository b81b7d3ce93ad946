# The workbook module paylune-xlsx.so (workbook_module.cpp with libxlsxwriter), opened by the core
# (workbook_loader.cpp) when the first workbook is written: beside the program, else in the installed
# library folder, PAYLUNE_MODULE_SUBDIR relative to the program's folder.
set(PAYLUNE_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/paylune)
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "/${CMAKE_LIBRARY_ARCHITECTURE}$")
    # A package's private libraries go in lib/<multiarch>/<package>, out of the linker's sight.
    set(PAYLUNE_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE}/paylune)
endif()
file(RELATIVE_PATH PAYLUNE_MODULE_SUBDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${PAYLUNE_MODULE_INSTALL_DIR})
set(PAYLUNE_MODULE_DEFINITION PAYLUNE_MODULE_SUBDIR="${PAYLUNE_MODULE_SUBDIR}")
target_compile_definitions(paylune_core PRIVATE ${PAYLUNE_MODULE_DEFINITION})

add_library(paylune_xlsx MODULE src/workbook_module.cpp src/workbook.h)
set_target_properties(paylune_xlsx PROPERTIES PREFIX "" OUTPUT_NAME paylune-xlsx
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_include_directories(paylune_xlsx PRIVATE src)
target_link_libraries(paylune_xlsx PRIVATE PkgConfig::XLSXWRITER)
if(NOT PAYLUNE_SANITIZE)
    # The module may use nothing of the program's: a core function called from here fails the link.
    target_link_options(paylune_xlsx PRIVATE -Wl,--no-undefined)
endif()
# Whatever links the core may write a workbook: the module is built first.
add_dependencies(paylune_core paylune_xlsx)
if(PAYLUNE_BUILD_TESTS)
    # The test and benchmark programs find it beside themselves, as the program does.
    foreach(folder tests bench)
        add_custom_command(TARGET paylune_xlsx POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/${folder}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:paylune_xlsx> ${PROJECT_BINARY_DIR}/${folder}/
            VERBATIM)
    endforeach()
endif()
