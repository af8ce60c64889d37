/*
 * Test suite with no test slots; it builds a runnable executable.
 */
#include <QtTest>
class tst_replacement_editor : public QObject { Q_OBJECT };
QTEST_MAIN(tst_replacement_editor)
#include "tst_replacement_editor.moc"
