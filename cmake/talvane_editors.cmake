# The main window's editing widgets: drop area, file-name validator, flow
# layout, block and replacement editors, file table with its header, preset
# list and the settings dialog.

add_library(talvane_editors STATIC
  app/drop_images_widget.h app/drop_images_widget.cpp
  app/file_name_validator.h app/file_name_validator.cpp
  app/FlowLayout.h app/FlowLayout.cpp
  app/label_drag_editor.h app/label_drag_editor.cpp
  app/filename_blocks_widget.h app/filename_blocks_widget.cpp
  app/replace_block_widget.h app/replace_block_widget.cpp
  app/filenames_tableview.h app/filenames_tableview.cpp
  app/custom_tableview_header.h app/custom_tableview_header.cpp
  app/ListViewExtended.h app/ListViewExtended.cpp
  app/dialog_settings.h app/dialog_settings.cpp
)
target_include_directories(talvane_editors PUBLIC ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(talvane_editors PUBLIC talvane_renaming ost_frame ost_widgets ost_core Qt5::Widgets)

set(TALVANE_EDITORS_TESTS
  tst_drop_area tst_flow_layout tst_block_editor tst_replacement_editor tst_views tst_dialog_settings)
foreach(editors_test IN LISTS TALVANE_EDITORS_TESTS)
  ost_add_test(${editors_test} SOURCES tests/${editors_test}.cpp LIBS talvane_editors TIMEOUT 60)
endforeach()

ost_add_bench(bench_flow_layout SOURCES bench/bench_flow_layout.cpp LIBS talvane_editors)
