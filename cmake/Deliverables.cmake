# The program and the three object modules, and where they are installed:
#
#   bin/korvel               the program, a position-independent executable
#   lib/korvel/main.o        the main module: the very objects linked into korvel, joined
#   lib/korvel/Bindset.o     the key-binding module, built as shared-library code (-fPIC)
#   lib/korvel/cursor.o      the cursor module, built as shared-library code (-fPIC)
#
# The objects are made in ${PROJECT_BINARY_DIR}/objects by the normal build. korvel links
# its own builds of the library modules, compiled as executable code (-fPIE), never the
# -fPIC builds delivered here.

set(KORVEL_OBJECT_DIR ${PROJECT_BINARY_DIR}/objects)

include(CheckPIESupported)
check_pie_supported()
set_property(TARGET korvel PROPERTY POSITION_INDEPENDENT_CODE ON)

# The project's own targets that the given targets link, directly or not, themselves included.
function(korvel_link_closure out)
    set(todo ${ARGN})
    set(seen)
    while(todo)
        list(POP_FRONT todo t)
        if(NOT TARGET ${t} OR t IN_LIST seen)
            continue()
        endif()
        get_target_property(imported ${t} IMPORTED)
        if(imported)
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(deps ${t} LINK_LIBRARIES)
        endif()
        if(deps)
            list(APPEND todo ${deps})
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Debian's compiler makes executable code by default; saying so keeps korvel's copies
# apart from the -fPIC builds whatever the toolchain's default.
korvel_link_closure(korvel_linked korvel korvel_main_objects korvel_entry)
foreach(t IN LISTS korvel_linked)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$")
        target_compile_options(${t} PRIVATE -fPIE)
    endif()
endforeach()

# Joins objects (generator expressions allowed) into one relocatable object NAME.o.
function(korvel_object_module name)
    cmake_parse_arguments(M "" "" "OBJECTS;TARGETS" ${ARGN})
    set(out ${KORVEL_OBJECT_DIR}/${name}.o)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVEL_OBJECT_DIR}
        COMMAND ${CMAKE_LINKER} -r -o ${out} ${M_OBJECTS}
        DEPENDS ${M_OBJECTS} ${M_TARGETS}
        COMMAND_EXPAND_LISTS VERBATIM
        COMMENT "Joining the object module ${name}.o")
    set_property(GLOBAL APPEND PROPERTY KORVEL_OBJECT_MODULES ${out})
endfunction()

# A -fPIC build of the sources of library target `lib` as the object module NAME.o.
function(korvel_pic_module name lib)
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        message(WARNING "${lib} has no sources: ${name}.o is not built")
        return()
    endif()
    get_target_property(srcs ${lib} SOURCES)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    add_library(${lib}_pic OBJECT ${srcs})
    set_target_properties(${lib}_pic PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${lib}_pic PRIVATE ${PROJECT_SOURCE_DIR})
    if(deps)
        # Usage requirements only (include paths); an object library links nothing.
        target_link_libraries(${lib}_pic PRIVATE ${deps})
    endif()
    korvel_object_module(${name} OBJECTS $<TARGET_OBJECTS:${lib}_pic> TARGETS ${lib}_pic)
endfunction()

korvel_object_module(main
    OBJECTS $<TARGET_OBJECTS:korvel_main_objects> $<TARGET_OBJECTS:korvel_entry>
    TARGETS korvel_main_objects korvel_entry)
korvel_pic_module(Bindset korvel_bindset)
korvel_pic_module(cursor korvel_cursor)

get_property(korvel_objects GLOBAL PROPERTY KORVEL_OBJECT_MODULES)
add_custom_target(korvel_object_modules ALL DEPENDS ${korvel_objects})

include(GNUInstallDirs)
install(TARGETS korvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${korvel_objects} DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvel)
