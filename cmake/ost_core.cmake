# Toolkit core services: threads, pools, background runner, band runner,
# option registry, instruction-set probe, assertion, exception, timer,
# splitting, utilities, data packet and build revisions.

# Source revisions shown by the about dialog; set at configure time.
set(OST_REVISION_APPLICATION "aafe023" CACHE STRING "Source revision of the application")
set(OST_REVISION_INFRASTRUCTURE "f28dc36" CACHE STRING "Source revision of ost_infrastructure")
set(OST_REVISION_TOOLKIT "1de70b0" CACHE STRING "Source revision of ost_toolkit")

add_library(ost_core STATIC
  ost_toolkit/ost/array.h
  ost_toolkit/ost/assertion.h ost_toolkit/ost/assertion.cpp
  ost_toolkit/ost/async.h ost_toolkit/ost/async.cpp
  ost_toolkit/ost/build_revision.h ost_toolkit/ost/build_revision.cpp
  ost_toolkit/ost/cpu_features.h ost_toolkit/ost/cpu_features.cpp
  ost_toolkit/ost/exception.h ost_toolkit/ost/exception.cpp
  ost_toolkit/ost/image_threaded_process.h ost_toolkit/ost/image_threaded_process.cpp
  ost_toolkit/ost/instruction_sets.h ost_toolkit/ost/instruction_sets.cpp
  ost_toolkit/ost/misc.h ost_toolkit/ost/misc.cpp
  ost_toolkit/ost/move_file_no_replace.h ost_toolkit/ost/move_file_no_replace.cpp
  ost_toolkit/ost/option_registry.h ost_toolkit/ost/option_registry.cpp
  ost_toolkit/ost/packet.h ost_toolkit/ost/packet.cpp
  ost_toolkit/ost/qstring_stream.h ost_toolkit/ost/qstring_stream.cpp
  ost_toolkit/ost/simd_text.h ost_toolkit/ost/simd_text.cpp
  ost_toolkit/ost/split.h ost_toolkit/ost/split.cpp
  ost_toolkit/ost/thread.h ost_toolkit/ost/thread.cpp
  ost_toolkit/ost/thread_pool.h ost_toolkit/ost/thread_pool.cpp
  ost_toolkit/ost/timer.h ost_toolkit/ost/timer.cpp
  ost_toolkit/ost/working_directory.h ost_toolkit/ost/working_directory.cpp
  ost_toolkit/ost/write_file_synced.h ost_toolkit/ost/write_file_synced.cpp
)
target_include_directories(ost_core PUBLIC ${CMAKE_SOURCE_DIR}/ost_toolkit)
target_link_libraries(ost_core PUBLIC Qt5::Core Threads::Threads)
set_source_files_properties(ost_toolkit/ost/build_revision.cpp PROPERTIES COMPILE_DEFINITIONS
  "OST_REVISION_APPLICATION=\"${OST_REVISION_APPLICATION}\";OST_REVISION_INFRASTRUCTURE=\"${OST_REVISION_INFRASTRUCTURE}\";OST_REVISION_TOOLKIT=\"${OST_REVISION_TOOLKIT}\"")

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/tst_threads.cpp)
  ost_add_test(tst_threads SOURCES tests/tst_threads.cpp LIBS ost_core TIMEOUT 120)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/tst_band_runner.cpp)
  ost_add_test(tst_band_runner SOURCES tests/tst_band_runner.cpp LIBS ost_core TIMEOUT 120)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/tst_instruction_sets.cpp)
  ost_add_test(tst_instruction_sets SOURCES tests/tst_instruction_sets.cpp LIBS ost_core TIMEOUT 60)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/tst_core_utilities.cpp)
  ost_add_test(tst_core_utilities SOURCES tests/tst_core_utilities.cpp LIBS ost_core TIMEOUT 60)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/tst_move_file_no_replace.cpp)
  ost_add_test(tst_move_file_no_replace SOURCES tests/tst_move_file_no_replace.cpp LIBS ost_core TIMEOUT 60)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/bench_band_runner.cpp)
  ost_add_bench(bench_band_runner SOURCES bench/bench_band_runner.cpp LIBS ost_core)
endif()
