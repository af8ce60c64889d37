# Image filters: box blur, blur of transparent neighbours, shrink from
# transparent and the artificial drop shadow, with SSE2 and AVX2 band kernels
# chosen at run time, and the image model's filter methods. AVX2 code is
# marked per function (target("avx2")), never by a file-wide -mavx2.

add_library(ost_filters STATIC
  ost_toolkit/ost/filter_plane.h
  ost_toolkit/ost/filter_frame.h
  ost_toolkit/ost/blur_box.h ost_toolkit/ost/blur_box.cpp
  ost_toolkit/ost/filter_transpose_avx2.h
  ost_toolkit/ost/blur_box_kernels.h
  ost_toolkit/ost/blur_box_sse2.cpp ost_toolkit/ost/blur_box_avx2.cpp
  ost_toolkit/ost/blur_transparent_adjacent.h ost_toolkit/ost/blur_transparent_adjacent.cpp
  ost_toolkit/ost/blur_transparent_adjacent_kernels.h
  ost_toolkit/ost/blur_transparent_adjacent_sse2.cpp ost_toolkit/ost/blur_transparent_adjacent_avx2.cpp
  ost_toolkit/ost/shrink_from_transparent.h ost_toolkit/ost/shrink_from_transparent.cpp
  ost_toolkit/ost/shrink_from_transparent_kernels.h
  ost_toolkit/ost/shrink_from_transparent_sse2.cpp ost_toolkit/ost/shrink_from_transparent_avx2.cpp
  ost_toolkit/ost/shadow_artificial.h ost_toolkit/ost/shadow_artificial.cpp
  ost_toolkit/ost/shadow_artificial_kernels.h
  ost_toolkit/ost/shadow_artificial_sse2.cpp ost_toolkit/ost/shadow_artificial_avx2.cpp
  ost_toolkit/ost/image_unified_filters.h ost_toolkit/ost/image_unified_filters.cpp
  ost_toolkit/ost/image_unified_filters_freeimage.cpp
)
target_include_directories(ost_filters PUBLIC ${CMAKE_SOURCE_DIR}/ost_toolkit)
# The FreeImage storage's filter methods live here too.
target_link_libraries(ost_filters PUBLIC ost_image_freeimage ost_image_core ost_core)

ost_add_test(tst_filters SOURCES tests/tst_filters.cpp tests/tst_filters_reference.h LIBS ost_filters TIMEOUT 240)
ost_add_test(tst_filters_freeimage SOURCES tests/tst_filters_freeimage.cpp tests/tst_filters_reference.h
  LIBS ost_filters TIMEOUT 240)

# Benchmark only: OpenCV's box filter and erosion as the yardstick. Debian's
# libopencv-imgproc-dev ships no CMake package file, so look for the files.
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  set(OST_BENCH_OPENCV_LIBS ${OpenCV_LIBS})
  set(OST_BENCH_OPENCV_INCLUDES ${OpenCV_INCLUDE_DIRS})
else()
  find_path(OST_OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
  find_library(OST_OPENCV_CORE_LIBRARY opencv_core)
  find_library(OST_OPENCV_IMGPROC_LIBRARY opencv_imgproc)
  if(OST_OPENCV_INCLUDE_DIR AND OST_OPENCV_CORE_LIBRARY AND OST_OPENCV_IMGPROC_LIBRARY)
    set(OST_BENCH_OPENCV_LIBS ${OST_OPENCV_IMGPROC_LIBRARY} ${OST_OPENCV_CORE_LIBRARY})
    set(OST_BENCH_OPENCV_INCLUDES ${OST_OPENCV_INCLUDE_DIR})
  endif()
endif()
ost_add_bench(bench_filters SOURCES bench/bench_filters.cpp LIBS ost_filters ${OST_BENCH_OPENCV_LIBS})
target_include_directories(bench_filters PRIVATE ${CMAKE_SOURCE_DIR}/tests ${OST_BENCH_OPENCV_INCLUDES})
if(OST_BENCH_OPENCV_LIBS)
  target_compile_definitions(bench_filters PRIVATE OST_BENCH_WITH_OPENCV)
endif()
