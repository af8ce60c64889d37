#pragma once

// Qt
#include <QTableView>

// The table of old and new file names; its rows can be neither selected nor
// focused. GUI thread only.
class filenames_tableview : public QTableView
{
    Q_OBJECT

public:
    explicit filenames_tableview(QWidget* parent = nullptr);
};
