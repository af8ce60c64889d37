# Recipes and preset files, the new-name builder, the old-and-new-name model,
# the rename and undo runs, and the thumbnail files-in-use set they share.

add_library(talvane_renaming STATIC
  app/presets_model.h app/presets_model.cpp
  app/filenames_list_model.h app/filenames_list_model.cpp
  app/rename_batch.h app/rename_batch.cpp
  app/thumbnail_files.h app/thumbnail_files.cpp
)
target_include_directories(talvane_renaming PUBLIC ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(talvane_renaming PUBLIC talvane_metadata ost_core Qt5::Core Qt5::Gui)

ost_add_test(tst_presets SOURCES tests/tst_presets.cpp LIBS talvane_renaming TIMEOUT 60)
ost_add_test(tst_new_name SOURCES tests/tst_new_name.cpp LIBS talvane_renaming TIMEOUT 60)
ost_add_test(tst_filenames_list_model SOURCES tests/tst_filenames_list_model.cpp LIBS talvane_renaming TIMEOUT 60)
ost_add_test(tst_rename SOURCES tests/tst_rename.cpp LIBS talvane_renaming ost_widgets TIMEOUT 120)

ost_add_bench(bench_rename SOURCES bench/bench_rename.cpp LIBS talvane_renaming)
