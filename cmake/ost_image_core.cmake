# Image model, first half: pixel types, the simple and crossbreed storages,
# image allocation and its out-of-memory report, the unified image template,
# orientation correction with its text table and the pixel kernels.
# Needs no FreeImage and no Little CMS: the thumbnail jobs use only this.

add_library(ost_image_core STATIC
  ost_toolkit/ost/pixel.h
  ost_toolkit/ost/image_plane.h
  ost_toolkit/ost/image_simple.h ost_toolkit/ost/image_simple.cpp
  ost_toolkit/ost/image_allocation.h ost_toolkit/ost/image_allocation.cpp
  ost_toolkit/ost/image_crossbreed.h ost_toolkit/ost/image_crossbreed.cpp
  ost_toolkit/ost/image_storage_traits.h
  ost_toolkit/ost/image_unified.h ost_toolkit/ost/image_unified.cpp
  ost_toolkit/ost/image_orientation_kernels.h
  ost_toolkit/ost/image_tone_kernels.h
  ost_toolkit/ost/orientation_code.h ost_toolkit/ost/orientation_code.cpp
  ost_toolkit/ost/image_upright.h ost_toolkit/ost/image_upright.cpp
)
target_include_directories(ost_image_core PUBLIC ${CMAKE_SOURCE_DIR}/ost_toolkit)
# Widgets only privately: the out-of-memory box of the default reporter.
target_link_libraries(ost_image_core PUBLIC ost_core Qt5::Gui PRIVATE Qt5::Widgets)

ost_add_test(tst_image_storage SOURCES tests/tst_image_storage.cpp LIBS ost_image_core Qt5::Widgets TIMEOUT 120)
ost_add_test(tst_image_orientation SOURCES tests/tst_image_orientation.cpp LIBS ost_image_core TIMEOUT 120)
ost_add_test(tst_image_kernels SOURCES tests/tst_image_kernels.cpp LIBS ost_image_core TIMEOUT 60)
ost_add_test(tst_image_upright SOURCES tests/tst_image_upright.cpp LIBS ost_image_core TIMEOUT 180)
ost_add_bench(bench_orientation SOURCES bench/bench_orientation.cpp LIBS ost_image_core)
