# The OFX module paylune-ofx.so (ofx_module.cpp with libofx), opened by the core (ofx_loader.cpp) when
# the first OFX or QFX statement is read: beside the program, else in the installed library folder, as
# the workbook module (workbook_module.cmake, included first, names that folder).
add_library(paylune_ofx MODULE src/ofx_module.cpp src/ofx_reader.h)
set_target_properties(paylune_ofx PROPERTIES PREFIX "" OUTPUT_NAME paylune-ofx
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_include_directories(paylune_ofx PRIVATE src)
target_link_libraries(paylune_ofx PRIVATE PkgConfig::LIBOFX)
if(NOT PAYLUNE_SANITIZE)
    # The module may use nothing of the program's: a core function called from here fails the link.
    target_link_options(paylune_ofx PRIVATE -Wl,--no-undefined)
endif()
# Whatever links the core may read an OFX statement: the module is built first.
add_dependencies(paylune_core paylune_ofx)
if(PAYLUNE_BUILD_TESTS)
    # The test and benchmark programs find it beside themselves, as the program does.
    foreach(folder tests bench)
        add_custom_command(TARGET paylune_ofx POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/${folder}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:paylune_ofx> ${PROJECT_BINARY_DIR}/${folder}/
            VERBATIM)
    endforeach()
endif()
