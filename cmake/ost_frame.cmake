# Application frame: application object, proxy style, message handler,
# interface language, help page, application log with console capture,
# saved log and network report; the toolkit's translations.

# The toolkit's translations, compiled into this library as
# :/translations/toolkit_<code>.qm.
set(OST_TOOLKIT_TS
  ${CMAKE_SOURCE_DIR}/resources/translations/toolkit_de.ts
  ${CMAKE_SOURCE_DIR}/resources/translations/toolkit_fr.ts
  ${CMAKE_SOURCE_DIR}/resources/translations/toolkit_it.ts
  ${CMAKE_SOURCE_DIR}/resources/translations/toolkit_es.ts
)
set(OST_TRANSLATIONS_DIR ${CMAKE_BINARY_DIR}/translations)
file(MAKE_DIRECTORY ${OST_TRANSLATIONS_DIR})
set_source_files_properties(${OST_TOOLKIT_TS} PROPERTIES OUTPUT_LOCATION ${OST_TRANSLATIONS_DIR})
qt5_add_translation(OST_TOOLKIT_QM ${OST_TOOLKIT_TS})
configure_file(resources/translations/toolkit_translations.qrc ${OST_TRANSLATIONS_DIR}/toolkit_translations.qrc COPYONLY)
qt5_add_resources(OST_TOOLKIT_TRANSLATIONS_RCC ${OST_TRANSLATIONS_DIR}/toolkit_translations.qrc)

add_library(ost_frame STATIC
  ost_toolkit/ost/application.h
  ost_toolkit/ost/application_log.h ost_toolkit/ost/application_log.cpp
  ost_toolkit/ost/copy_streambuf.h
  ost_toolkit/ost/help.h ost_toolkit/ost/help.cpp
  ost_toolkit/ost/language.h ost_toolkit/ost/language.cpp
  ost_toolkit/ost/message_handler.h ost_toolkit/ost/message_handler.cpp
  ost_toolkit/ost/proxy_style.h ost_toolkit/ost/proxy_style.cpp
  ${OST_TOOLKIT_QM}
  ${OST_TOOLKIT_TRANSLATIONS_RCC}
)
target_include_directories(ost_frame PUBLIC ${CMAKE_SOURCE_DIR}/ost_toolkit)
target_link_libraries(ost_frame PUBLIC ost_widgets ost_core Qt5::Widgets Qt5::Network)

ost_add_test(tst_message_handler SOURCES tests/tst_message_handler.cpp LIBS ost_frame TIMEOUT 60)
ost_add_test(tst_language SOURCES tests/tst_language.cpp ${CMAKE_SOURCE_DIR}/resources/help.qrc LIBS ost_frame TIMEOUT 60)
ost_add_test(tst_application_log SOURCES tests/tst_application_log.cpp LIBS ost_frame TIMEOUT 120)
ost_add_test(tst_frame SOURCES tests/tst_frame.cpp LIBS ost_frame TIMEOUT 60)
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/bench_application_log.cpp)
  ost_add_bench(bench_application_log SOURCES bench/bench_application_log.cpp LIBS ost_frame)
endif()
