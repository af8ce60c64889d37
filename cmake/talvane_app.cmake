# The talvane executable: program entry, start-up registrations, the main
# window, the application's built-in resources and translations; the smoke
# test of the real binary and the translation check.

# The application's translations, built in as :/translations/<code>.qm.
set(TALVANE_TS ${CMAKE_SOURCE_DIR}/resources/translations/de.ts)
set_source_files_properties(${TALVANE_TS} PROPERTIES OUTPUT_LOCATION ${OST_TRANSLATIONS_DIR})
qt5_add_translation(TALVANE_QM ${TALVANE_TS})
configure_file(resources/translations/application_translations.qrc
  ${OST_TRANSLATIONS_DIR}/application_translations.qrc COPYONLY)
qt5_add_resources(TALVANE_TRANSLATIONS_RCC ${OST_TRANSLATIONS_DIR}/application_translations.qrc)

# Everything of the application but main, so tests can build the window. The
# application's images and fonts (resources/images.qrc) come with
# talvane_thumbnails and are registered by the window's constructor.
add_library(talvane_window STATIC
  app/MainWindow.h app/MainWindow.cpp
  app/startup_registrations.h app/startup_registrations.cpp
)
target_include_directories(talvane_window PUBLIC ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(talvane_window PUBLIC
  ost_frame talvane_editors talvane_thumbnails talvane_renaming ost_exiftool ost_core Qt5::Widgets)

add_executable(talvane
  app/main.cpp
  resources/help.qrc
  ${TALVANE_QM}
  ${TALVANE_TRANSLATIONS_RCC}
)
target_link_libraries(talvane PRIVATE talvane_window)

ost_add_test(tst_startup
  SOURCES tests/tst_startup.cpp ${TALVANE_QM} ${TALVANE_TRANSLATIONS_RCC}
  LIBS talvane_window TIMEOUT 60)

# Every text in the code has a finished translation in every .ts file.
add_test(NAME tst_translations
  COMMAND ${CMAKE_SOURCE_DIR}/tests/check_translations.sh ${CMAKE_SOURCE_DIR}
          $<TARGET_FILE:Qt5::lupdate> $<TARGET_FILE:Qt5::lrelease>)
set_tests_properties(tst_translations PROPERTIES TIMEOUT 120)

# The real binary under a private X server: starts, shows its window, closes
# on WM_DELETE_WINDOW and exits cleanly and quietly.
find_package(X11)
if(X11_FOUND)
  add_executable(x11_close_window tests/x11_close_window.c)
  target_include_directories(x11_close_window PRIVATE ${X11_INCLUDE_DIR})
  target_link_libraries(x11_close_window PRIVATE ${X11_LIBRARIES})
  add_test(NAME tst_smoke_talvane
    COMMAND ${CMAKE_SOURCE_DIR}/tests/with_temp_home.sh --xvfb ${CMAKE_SOURCE_DIR}/tests/smoke_talvane.sh
            $<TARGET_FILE:talvane> $<TARGET_FILE:x11_close_window>)
  # Added with plain add_test: takes the root's sanitizer options itself.
  set(smoke_env "OST_SOURCE_DIR=${CMAKE_SOURCE_DIR};OST_BINARY_DIR=${CMAKE_BINARY_DIR}" ${OST_SANITIZER_TEST_ENV})
  set_tests_properties(tst_smoke_talvane PROPERTIES TIMEOUT 120 ENVIRONMENT "${smoke_env}")
  # The real binary with an unusable preset folder: the fatal box, no window.
  add_test(NAME tst_fatal_talvane
    COMMAND ${CMAKE_SOURCE_DIR}/tests/with_temp_home.sh --xvfb ${CMAKE_SOURCE_DIR}/tests/fatal_talvane.sh
            $<TARGET_FILE:talvane> $<TARGET_FILE:x11_close_window>)
  set_tests_properties(tst_fatal_talvane PROPERTIES TIMEOUT 120 ENVIRONMENT "${smoke_env}")
endif()

# The main window offscreen, and the whole program on a real X server.
foreach(window_test tst_main_window tst_main_window_end_to_end)
  if(window_test STREQUAL tst_main_window_end_to_end)
    set(window_test_xvfb XVFB)
  else()
    set(window_test_xvfb "")
  endif()
  ost_add_test(${window_test} ${window_test_xvfb}
    SOURCES tests/${window_test}.cpp tests/photo_fixture.h tests/photo_fixture.cpp resources/help.qrc ${TALVANE_QM} ${TALVANE_TRANSLATIONS_RCC}
    LIBS talvane_window TIMEOUT 180)
  target_compile_definitions(${window_test} PRIVATE OST_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endforeach()

# The preset commands of the main window: refusals, import, export, rename.
ost_add_test(tst_main_window_presets
  SOURCES tests/tst_main_window_presets.cpp ${TALVANE_QM} ${TALVANE_TRANSLATIONS_RCC}
  LIBS talvane_window TIMEOUT 180)

# The program's own main with an unusable preset folder.
ost_add_test(tst_fatal_startup
  SOURCES tests/tst_fatal_startup.cpp resources/help.qrc ${TALVANE_QM} ${TALVANE_TRANSLATIONS_RCC}
  LIBS talvane_window TIMEOUT 60)

ost_add_bench(bench_end_to_end
  SOURCES bench/bench_end_to_end.cpp tests/photo_fixture.h tests/photo_fixture.cpp
  LIBS talvane_window Qt5::Test)
target_include_directories(bench_end_to_end PRIVATE ${CMAKE_SOURCE_DIR}/tests)
