# The thumbnail strip: tiles, placeholder, thumbnail jobs and their pool, with
# the application's images and fonts (":/images/...") compiled in.

add_library(talvane_thumbnails STATIC
  app/image_resources.h app/image_resources.cpp
  resources/images.qrc
  app/thumbnail_pool.h app/thumbnail_pool.cpp
  app/thumbnail_job.h app/thumbnail_job.cpp
  app/image_preview.h app/image_preview.cpp
  app/placeholder_preview.h app/placeholder_preview.cpp
  app/image_preview_list.h app/image_preview_list.cpp
)
target_include_directories(talvane_thumbnails PUBLIC ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(talvane_thumbnails PUBLIC
  ost_image_core talvane_metadata talvane_renaming ost_widgets ost_core Qt5::Widgets)

# Draws resources/images/*.png; run by hand after changing the drawings:
#   talvane_image_generator <source>/resources/images
add_executable(talvane_image_generator tools/talvane_image_generator.cpp)
target_link_libraries(talvane_image_generator PRIVATE Qt5::Gui)

ost_add_test(tst_thumbnails
  SOURCES tests/tst_thumbnails.cpp tests/photo_fixture.h tests/photo_fixture.cpp
  LIBS talvane_thumbnails TIMEOUT 120)
target_compile_definitions(tst_thumbnails PRIVATE OST_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
ost_add_test(tst_thumbnails_strip SOURCES tests/tst_thumbnails_strip.cpp LIBS talvane_thumbnails TIMEOUT 60)

ost_add_test(tst_resources SOURCES tests/tst_resources.cpp LIBS talvane_thumbnails TIMEOUT 60)
