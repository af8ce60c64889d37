#pragma once

// Qt
#include <QDialog>

// STL
#include <functional>

class QVBoxLayout;

namespace ost
{
// The "About" dialog: logo strip, version and web site, a line that opens the
// library list through show_3rdparty_libs, and the maker line with the build
// revision.
class dialog_about : public QDialog
{
    Q_OBJECT

public:
    dialog_about(QWidget* parent, bool unused, const QString& logo_area_style, int logo_area_height, int logo_margin);
    ~dialog_about() override;

    // Installs the toolkit's own library list as show_3rdparty_libs.
    void default_3rdparty_libs(bool exiftool, bool freeimage_and_lcms);

    // Centres the dialog on reference (when it then lies on the primary
    // screen) and runs it application-modal.
    int exec_centered(QWidget* reference);

    QVBoxLayout* main_layout = nullptr;

    // Called with this dialog when the library line is clicked; empty: nothing happens.
    std::function<void(QWidget*)> show_3rdparty_libs;
};
}
