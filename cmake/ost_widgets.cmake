# The dark widget toolkit: buttons, input widgets, labels, panels, message
# boxes, input and progress dialogs, the about and library-list dialogs, the
# foldable panels, the grid layout and the style-sheet helpers, with the
# widget images (":/gui/...") compiled in.

add_library(ost_widgets STATIC
  ost_toolkit/ost/gui_resources.h ost_toolkit/ost/gui_resources.cpp
  ost_toolkit/resources/gui.qrc
  ost_toolkit/ost/stylesheet.h ost_toolkit/ost/stylesheet.cpp
  ost_toolkit/ost/label.h ost_toolkit/ost/label.cpp
  ost_toolkit/ost/clickable_label.h ost_toolkit/ost/clickable_label.cpp
  ost_toolkit/ost/panel.h ost_toolkit/ost/panel.cpp
  ost_toolkit/ost/dark_scroll_bars.h
  ost_toolkit/ost/checkbox.h ost_toolkit/ost/checkbox.cpp
  ost_toolkit/ost/checkbox_flat.h ost_toolkit/ost/checkbox_flat.cpp
  ost_toolkit/ost/radio.h ost_toolkit/ost/radio.cpp
  ost_toolkit/ost/combobox.h ost_toolkit/ost/combobox.cpp
  ost_toolkit/ost/combobox_lineedit.h ost_toolkit/ost/combobox_lineedit.cpp
  ost_toolkit/ost/lineedit.h ost_toolkit/ost/lineedit.cpp
  ost_toolkit/ost/textedit.h
  ost_toolkit/ost/message_box.h ost_toolkit/ost/message_box.cpp
  ost_toolkit/ost/input_dialog.h ost_toolkit/ost/input_dialog.cpp
  ost_toolkit/ost/progress_dialog.h ost_toolkit/ost/progress_dialog.cpp
  ost_toolkit/ost/main_window.h ost_toolkit/ost/main_window.cpp
  ost_toolkit/ost/dialog_3rd_part_lib_info.h ost_toolkit/ost/dialog_3rd_part_lib_info.cpp
  ost_toolkit/ost/dialog_about.h ost_toolkit/ost/dialog_about.cpp
  ost_toolkit/ost/widget_fold.h ost_toolkit/ost/widget_fold.cpp
  ost_toolkit/ost/qt_layout.h ost_toolkit/ost/qt_layout.cpp
  ost_toolkit/ost/qt_widget_fold.h ost_toolkit/ost/qt_widget_fold.cpp
  ost_toolkit/ost/button_dark.h ost_toolkit/ost/button_dark.cpp
  ost_toolkit/ost/button.h ost_toolkit/ost/button.cpp
  ost_toolkit/ost/button_html.h ost_toolkit/ost/button_html.cpp
  ost_toolkit/ost/button_custom.h ost_toolkit/ost/button_custom.cpp
  ost_toolkit/ost/button_dark_flat.h ost_toolkit/ost/button_dark_flat.cpp
  ost_toolkit/ost/button_dark_round.h ost_toolkit/ost/button_dark_round.cpp
  ost_toolkit/ost/button_toggle.h ost_toolkit/ost/button_toggle.cpp
  ost_toolkit/ost/button_toggle_switch.h ost_toolkit/ost/button_toggle_switch.cpp
  ost_toolkit/ost/button_combobox.h ost_toolkit/ost/button_combobox.cpp
)
target_include_directories(ost_widgets PUBLIC ${CMAKE_SOURCE_DIR}/ost_toolkit)
target_link_libraries(ost_widgets PUBLIC ost_core ost_image_core Qt5::Widgets)

# Draws the widget images; run by hand after changing a drawing:
#   ost_gui_image_generator ost_toolkit/resources/gui
add_library(ost_gui_image_drawing STATIC
  ost_toolkit/resources/gui_image_generator.h ost_toolkit/resources/gui_image_generator.cpp
)
target_include_directories(ost_gui_image_drawing PUBLIC ${CMAKE_SOURCE_DIR}/ost_toolkit/resources)
target_link_libraries(ost_gui_image_drawing PUBLIC Qt5::Gui)
add_executable(ost_gui_image_generator ost_toolkit/resources/gui_image_generator_main.cpp)
target_link_libraries(ost_gui_image_generator PRIVATE ost_gui_image_drawing)

ost_add_test(tst_widgets_resources SOURCES tests/tst_widgets_resources.cpp LIBS ost_widgets ost_gui_image_drawing TIMEOUT 60)
ost_add_test(tst_widgets_buttons SOURCES tests/tst_widgets_buttons.cpp tests/tst_widgets_helpers.h LIBS ost_widgets TIMEOUT 60)
ost_add_test(tst_widgets_inputs SOURCES tests/tst_widgets_inputs.cpp tests/tst_widgets_helpers.h LIBS ost_widgets TIMEOUT 60)
ost_add_test(tst_widgets_dialogs SOURCES tests/tst_widgets_dialogs.cpp tests/tst_widgets_helpers.h LIBS ost_widgets TIMEOUT 60)
# The test compiles its own logo resource with rcc.
target_compile_definitions(tst_widgets_dialogs PRIVATE OST_RCC="$<TARGET_FILE:Qt5::rcc>")
ost_add_test(tst_widgets_about_empty_logo SOURCES tests/tst_widgets_about_empty_logo.cpp LIBS ost_widgets TIMEOUT 60)
ost_add_test(tst_widgets_layout SOURCES tests/tst_widgets_layout.cpp LIBS ost_widgets TIMEOUT 60)
ost_add_test(tst_widgets_screenshot SOURCES tests/tst_widgets_screenshot.cpp LIBS ost_widgets TIMEOUT 60)
