#pragma once

// Qt
#include <QDialog>

class QVBoxLayout;

namespace ost
{
// Lists the libraries the program uses: always Qt, then the entries its
// creator adds with add_lib.
class dialog_3rd_part_lib_info : public QDialog
{
    Q_OBJECT

public:
    struct lib_info
    {
        QString name;
        QString text;
        QString license_resource; // built-in licence text, empty for none

        // A new layout (owned by whoever adds it) with the bold name, the
        // text and, when there is a licence resource, its text read-only.
        QVBoxLayout* create_layout() const;
    };

    explicit dialog_3rd_part_lib_info(QWidget* parent = nullptr);
    ~dialog_3rd_part_lib_info() override;

    void add_lib(const lib_info& info);

    QVBoxLayout* main_layout = nullptr;

public slots:
    // Fixes the size to the size hint, then runs the dialog modally.
    int exec() override;
};
}
