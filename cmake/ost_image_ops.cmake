# Image model, second half: fill, translation, nearest and bilinear scaling,
# rotation (SSE2 and AVX2 bodies chosen at run time), saving with metadata,
# channel unpacking, drawing and the stack blur. AVX2 code is marked per
# function (target("avx2")), never by a file-wide -mavx2, and uses no FMA.

add_library(ost_image_ops STATIC
  ost_toolkit/ost/image_translate.h ost_toolkit/ost/image_translate.cpp
  ost_toolkit/ost/image_scaling.cpp
  ost_toolkit/ost/image_scaled_bilinear.cpp
  ost_toolkit/ost/image_rotate.h ost_toolkit/ost/image_rotate.cpp
  ost_toolkit/ost/image_rotate_kernels.h
  ost_toolkit/ost/image_rotate_sse2.cpp ost_toolkit/ost/image_rotate_avx2.cpp
  ost_toolkit/ost/image_save.cpp
  ost_toolkit/ost/image_unpack.cpp
  ost_toolkit/ost/image_draw.cpp
  ost_toolkit/ost/image_stack_blur.cpp
)
target_include_directories(ost_image_ops PUBLIC ${CMAKE_SOURCE_DIR}/ost_toolkit)
target_link_libraries(ost_image_ops PUBLIC ost_image_freeimage ost_image_core ost_exiftool ost_core Qt5::Gui)
set_source_files_properties(ost_toolkit/ost/image_rotate_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mno-fma")

foreach(suite tst_image_scaling tst_image_rotate tst_image_save tst_image_ops_draw)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/${suite}.cpp)
    ost_add_test(${suite} SOURCES tests/${suite}.cpp LIBS ost_image_ops Qt5::Widgets TIMEOUT 120)
  endif()
endforeach()

# Benchmark only: OpenCV's area resize as the yardstick. Debian's
# libopencv-imgproc-dev may ship no CMake package file, so look for the files.
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  set(OST_IMAGE_OPS_OPENCV_LIBS ${OpenCV_LIBS})
  set(OST_IMAGE_OPS_OPENCV_INCLUDES ${OpenCV_INCLUDE_DIRS})
else()
  find_path(OST_IMAGE_OPS_OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
  find_library(OST_IMAGE_OPS_OPENCV_CORE opencv_core)
  find_library(OST_IMAGE_OPS_OPENCV_IMGPROC opencv_imgproc)
  if(OST_IMAGE_OPS_OPENCV_INCLUDE_DIR AND OST_IMAGE_OPS_OPENCV_CORE AND OST_IMAGE_OPS_OPENCV_IMGPROC)
    set(OST_IMAGE_OPS_OPENCV_LIBS ${OST_IMAGE_OPS_OPENCV_IMGPROC} ${OST_IMAGE_OPS_OPENCV_CORE})
    set(OST_IMAGE_OPS_OPENCV_INCLUDES ${OST_IMAGE_OPS_OPENCV_INCLUDE_DIR})
  endif()
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/bench_rotate_scale.cpp)
  ost_add_bench(bench_rotate_scale SOURCES bench/bench_rotate_scale.cpp LIBS ost_image_ops ${OST_IMAGE_OPS_OPENCV_LIBS})
  target_include_directories(bench_rotate_scale PRIVATE ${OST_IMAGE_OPS_OPENCV_INCLUDES})
  if(OST_IMAGE_OPS_OPENCV_LIBS)
    target_compile_definitions(bench_rotate_scale PRIVATE OST_BENCH_WITH_OPENCV)
  endif()
endif()
