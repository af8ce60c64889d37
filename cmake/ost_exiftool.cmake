# ExifTool bridge and tag catalogue.

find_program(OST_EXIFTOOL_PATH exiftool PATHS /usr/bin NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH)
if(NOT OST_EXIFTOOL_PATH)
  set(OST_EXIFTOOL_PATH /usr/bin/exiftool)
endif()

add_library(ost_exiftool STATIC
  ost_toolkit/ost/exif_tag_map.h
  ost_toolkit/ost/exif_response.h ost_toolkit/ost/exif_response.cpp
  ost_toolkit/ost/exiftool.h ost_toolkit/ost/exiftool.cpp ost_toolkit/ost/exiftool_excluded_tags.inc
  ost_toolkit/ost/exiftool_answer_buffer.h ost_toolkit/ost/exiftool_answer_buffer.cpp
  ost_toolkit/ost/exiftool_program.h ost_toolkit/ost/exiftool_program.cpp
  ost_toolkit/ost/exiftool_worker.h ost_toolkit/ost/exiftool_worker.cpp
)
target_include_directories(ost_exiftool PUBLIC ${CMAKE_SOURCE_DIR}/ost_toolkit)
target_link_libraries(ost_exiftool PUBLIC ost_core Qt5::Core)
set_source_files_properties(ost_toolkit/ost/exiftool_program.cpp PROPERTIES COMPILE_DEFINITIONS
  "OST_EXIFTOOL_PATH=\"${OST_EXIFTOOL_PATH}\"")

ost_add_test(tst_tag_catalogue SOURCES tests/tst_tag_catalogue.cpp LIBS ost_exiftool TIMEOUT 60)
ost_add_test(tst_exiftool_protocol SOURCES tests/tst_exiftool_protocol.cpp LIBS ost_exiftool TIMEOUT 60)
ost_add_test(tst_exiftool
  SOURCES tests/tst_exiftool.cpp tests/photo_fixture.h tests/photo_fixture.cpp
  LIBS ost_exiftool Qt5::Gui TIMEOUT 120)
target_compile_definitions(tst_exiftool PRIVATE OST_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
