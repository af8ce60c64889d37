# The talvane executable: the main window and the program entry.
add_executable(talvane
  app/main.cpp
  app/MainWindow.cpp
)
target_include_directories(talvane PRIVATE ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(talvane PRIVATE Qt5::Widgets)
