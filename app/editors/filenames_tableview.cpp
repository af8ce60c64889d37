/*
 * Table view whose rows take neither selection nor keyboard focus.
 */
#include "editors/filenames_tableview.h"

filenames_tableview::filenames_tableview(QWidget* parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
}
