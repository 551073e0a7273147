# velko_library(<name> [SUBDIR <dir>] [ROOMS <dir> ...] [LIBS ...])
# Makes the static library velko_<name> from every .cpp in the current folder
# (or in SUBDIR) and in each of its ROOMS subfolders, with the project root as
# include root.
function(velko_library name)
  cmake_parse_arguments(ARG "" "SUBDIR" "ROOMS;LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_SUBDIR)
    set(dir ${dir}/${ARG_SUBDIR})
  endif()
  set(patterns ${dir}/*.cpp ${dir}/*.h)
  foreach(room IN LISTS ARG_ROOMS)
    list(APPEND patterns ${dir}/${room}/*.cpp ${dir}/${room}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(velko_${name} STATIC ${sources})
  # Moc's build step only watches the headers it saw before; when files
  # join or leave the folder, drop its stamp so it scans them all again.
  set(source_list ${CMAKE_CURRENT_BINARY_DIR}/velko_${name}_sources.txt)
  set(previous "")
  if(EXISTS ${source_list})
    file(READ ${source_list} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(WRITE ${source_list} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/velko_${name}_autogen/timestamp)
  endif()
  target_include_directories(velko_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(velko_${name} PUBLIC ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY VELKO_LIBRARIES velko_${name})
endfunction()

# velko_tests(<folder> [GUI] LIBS ...)
# One GoogleTest binary per folder: tests/<folder>/*.cpp, its subfolders'
# included, plus tests/support.
# GUI tests get a QApplication, the others a QCoreApplication.
function(velko_tests folder)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "-" "_" id ${folder})
  add_executable(test_${id} ${sources})
  if(ARG_GUI)
    set(main velko_test_main_gui)
  else()
    set(main velko_test_main_core)
  endif()
  target_link_libraries(test_${id} PRIVATE ${main} velko_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${id} COMMAND test_${id})
  set_tests_properties(${id} PROPERTIES
    TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LC_ALL=C.UTF-8;VELKO_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELKO_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

