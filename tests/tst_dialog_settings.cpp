/*
 * Declares a test object with no test slots and runs it through QTEST_MAIN.
 */
#include <QtTest>
class tst_dialog_settings : public QObject { Q_OBJECT };
QTEST_MAIN(tst_dialog_settings)
#include "tst_dialog_settings.moc"
