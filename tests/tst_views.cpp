/*
 * Test suite with no test slots; it builds a runnable executable.
 */
#include <QtTest>
class tst_views : public QObject { Q_OBJECT };
QTEST_MAIN(tst_views)
#include "tst_views.moc"
