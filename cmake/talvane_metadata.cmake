# Metadata cache, image list model and sort proxy.

add_library(talvane_metadata STATIC
  app/exif_cache.h app/exif_cache.cpp
  app/images_table_model.h app/images_table_model.cpp
  app/sort_images_set_proxy_model.h app/sort_images_set_proxy_model.cpp
)
target_include_directories(talvane_metadata PUBLIC ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(talvane_metadata PUBLIC ost_exiftool Qt5::Core)

ost_add_test(tst_metadata_cache SOURCES tests/tst_metadata_cache.cpp LIBS talvane_metadata TIMEOUT 60)
ost_add_test(tst_images_table_model
  SOURCES tests/tst_images_table_model.cpp tests/photo_fixture.h tests/photo_fixture.cpp
  LIBS talvane_metadata Qt5::Gui TIMEOUT 120)
target_compile_definitions(tst_images_table_model PRIVATE OST_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
ost_add_test(tst_sort_proxy SOURCES tests/tst_sort_proxy.cpp LIBS talvane_metadata TIMEOUT 60)

ost_add_bench(bench_metadata_loading
  SOURCES bench/bench_metadata_loading.cpp tests/photo_fixture.h tests/photo_fixture.cpp
  LIBS talvane_metadata Qt5::Gui)
target_include_directories(bench_metadata_loading PRIVATE ${CMAKE_SOURCE_DIR}/tests)
