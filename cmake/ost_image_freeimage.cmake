# The FreeImage / Little CMS half of the image model: the FreeImage storage,
# ICC profiles and transforms, the monitor profile helper, colour conversions,
# loading with metadata, tone operations and the PNG codec. The application
# does not link it.

find_library(OST_FREEIMAGE_LIBRARY NAMES freeimage REQUIRED)
find_path(OST_FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(OST_LCMS2_LIBRARY NAMES lcms2 REQUIRED)
find_path(OST_LCMS2_INCLUDE_DIR lcms2.h REQUIRED)
find_package(PNG REQUIRED)
find_library(OST_XCB_LIBRARY NAMES xcb REQUIRED)

add_library(ost_image_freeimage STATIC
  ost_toolkit/ost/camera_raw_patterns.h ost_toolkit/ost/camera_raw_patterns.cpp
  ost_toolkit/ost/colour_conversions.h ost_toolkit/ost/colour_conversions.cpp
  ost_toolkit/ost/icc_profiles.h ost_toolkit/ost/icc_profiles.cpp
  ost_toolkit/ost/image_freeimage.h ost_toolkit/ost/image_freeimage.cpp
  ost_toolkit/ost/image_helpers.h ost_toolkit/ost/image_helpers.cpp
  ost_toolkit/ost/image_load.cpp
  ost_toolkit/ost/image_tone.cpp
  ost_toolkit/ost/image_unified_freeimage.h ost_toolkit/ost/image_unified_freeimage.cpp
  ost_toolkit/ost/monitor_profile_helper.h ost_toolkit/ost/monitor_profile_helper.cpp
  ost_toolkit/ost/png_codec.h ost_toolkit/ost/png_codec.cpp
  ost_toolkit/ost/screen_profile_lookup.h ost_toolkit/ost/screen_profile_lookup.cpp
  ost_toolkit/resources/icc.qrc
)
target_include_directories(ost_image_freeimage PUBLIC ${CMAKE_SOURCE_DIR}/ost_toolkit
  ${OST_FREEIMAGE_INCLUDE_DIR} ${OST_LCMS2_INCLUDE_DIR})
target_link_libraries(ost_image_freeimage PUBLIC ost_image_core ost_exiftool ost_core Qt5::Gui Qt5::Widgets
  ${OST_FREEIMAGE_LIBRARY} ${OST_LCMS2_LIBRARY} PRIVATE PNG::PNG ${OST_XCB_LIBRARY})

# Writes the built-in Adobe-RGB-compatible profile; its output is committed
# as ost_toolkit/resources/icc/AdobeRGB1998.icc.
add_executable(ost_generate_adobe_rgb ost_toolkit/resources/icc/generate_adobe_rgb.cpp)
target_include_directories(ost_generate_adobe_rgb PRIVATE ${OST_LCMS2_INCLUDE_DIR})
target_link_libraries(ost_generate_adobe_rgb PRIVATE ${OST_LCMS2_LIBRARY})

foreach(suite tst_colour_conversions tst_colour_management tst_image_freeimage tst_image_freeimage_png)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/${suite}.cpp)
    ost_add_test(${suite} SOURCES tests/${suite}.cpp LIBS ost_image_freeimage TIMEOUT 120)
  endif()
endforeach()
# Loading with metadata runs the real exiftool on files the fixture makes.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/tst_image_freeimage_load.cpp)
  ost_add_test(tst_image_freeimage_load
    SOURCES tests/tst_image_freeimage_load.cpp tests/photo_fixture.h tests/photo_fixture.cpp
    LIBS ost_image_freeimage TIMEOUT 120)
endif()
# Starts its own two-screen Xvfb.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/tst_monitor_profile.cpp)
  ost_add_test(tst_monitor_profile SOURCES tests/tst_monitor_profile.cpp LIBS ost_image_freeimage TIMEOUT 120)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/bench_loading.cpp)
  ost_add_bench(bench_loading SOURCES bench/bench_loading.cpp LIBS ost_image_freeimage)
endif()
if(TARGET tst_colour_management)
  add_dependencies(tst_colour_management ost_generate_adobe_rgb)
endif()
