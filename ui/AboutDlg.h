// The about box: "Tamsen, " and the version, a link to the maker's web site
// and the program's picture (ZorvikRes/TamsenICON.png of the working folder).
#pragma once

#include <QDialog>

class QLabel;

namespace ui {

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* VersionLine() const { return m_version; }

private:
    QLabel* m_version;
    QLabel* m_link;
    QLabel* m_picture;
};

}  // namespace ui
