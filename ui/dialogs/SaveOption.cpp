/*
 * Runs the storage options dialog over a CSaveOptionModel, which holds all its state: four check
 * boxes mirror the model's int switches and a read-only line edit shows its folder. The controls
 * are first filled on the first showing, after the folder is loaded from SystemCfg.ini in the
 * application folder, so the caller must set the switches before the dialog is shown. Browse and
 * OK copy the boxes back into the model before anything else uses it. OK then lets the model apply
 * a folder that was chosen by browsing.
 */
#include "ui/dialogs/SaveOption.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config/SystemConfig.h"

namespace ui {

namespace {

// Looks up translations under the context "CSaveOption", so each string here is translated as part
// of that dialog.
QString Tr(const char* text) { return QCoreApplication::translate("CSaveOption", text); }

// The box belongs to the owner widget and gets an object name, so it can be found by that name.
QCheckBox* Check(QWidget* owner, const char* name, const char* text) {
    auto* box = new QCheckBox(Tr(text), owner);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The default folder chooser. A cancelled dialog returns an empty string, which becomes nullopt,
// so Browse leaves the model and the controls as they were.
std::optional<std::string> BrowseFolder(QWidget* owner) {
    const QString folder = QFileDialog::getExistingDirectory(owner, Tr("设置数据存储路径"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

}  // namespace

// Until the first showing the boxes stay unchecked and do not reflect the model; m_chooser can be
// swapped through SetFolderChooser.
CSaveOption::CSaveOption(QWidget* parent)
    : QDialog(parent),
      m_chooser(BrowseFolder),
      m_amSave(Check(this, "amSave", "存储水体数据")),
      m_image(Check(this, "imageSave", "存储ZorvikImage数据")),
      m_raw(Check(this, "rawSave", "存储原始数据")),
      m_aux(Check(this, "auxSave", "不用 存储辅助数据")),
      m_folder(new QLineEdit(this)) {
    setObjectName(QStringLiteral("CSaveOption"));
    setWindowTitle(Tr("存储选项"));
    m_aux->hide();  // recording the raw auxiliary data is not offered
    m_folder->setObjectName(QStringLiteral("dataFolder"));
    // Read-only, so the folder changes only through Browse, which is also the only path that marks
    // it as changed.
    m_folder->setReadOnly(true);
    m_folder->setMinimumWidth(320);
    auto* browse = new QPushButton(Tr("浏览"), this);
    browse->setObjectName(QStringLiteral("browse"));

    auto* switches = new QVBoxLayout;
    for (QCheckBox* b : {m_amSave, m_image, m_raw, m_aux}) switches->addWidget(b);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    auto* folderBox = new QGroupBox(Tr("数据存储路径"), this);
    folderBox->setLayout(folderRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSaveOption::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSaveOption::reject);
    connect(browse, &QPushButton::clicked, this, &CSaveOption::Browse);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(switches);
    layout->addWidget(folderBox);
    layout->addWidget(buttons);
}

// Runs only once. Later showings keep the current controls rather than reloading the folder.
// WriteControls here pushes the switches the caller set into the boxes.
void CSaveOption::showEvent(QShowEvent* event) {
    if (!m_initialised) {
        m_initialised = true;
        m_model.LoadFolder(g_appFolder + "SystemCfg.ini");
        WriteControls();
    }
    QDialog::showEvent(event);
}

// A checked box becomes 1 and a cleared one becomes 0.
void CSaveOption::ReadControls() {
    m_model.amSave = m_amSave->isChecked() ? 1 : 0;
    m_model.zorvikImage = m_image->isChecked() ? 1 : 0;
    m_model.netOri = m_raw->isChecked() ? 1 : 0;
    m_model.auxOri = m_aux->isChecked() ? 1 : 0;
}

// Any nonzero switch value checks its box.
void CSaveOption::WriteControls() {
    m_amSave->setChecked(m_model.amSave != 0);
    m_image->setChecked(m_model.zorvikImage != 0);
    m_raw->setChecked(m_model.netOri != 0);
    m_aux->setChecked(m_model.auxOri != 0);
    m_folder->setText(QString::fromStdString(m_model.Folder()));
}

// ReadControls must come first because WriteControls rewrites every box from the model. For
// example, with "raw" cleared by the user since the last write, netOri becomes 0 before the
// rewrite; without this step the box would spring back to the old value.
void CSaveOption::Browse() {
    ReadControls();
    const std::optional<std::string> folder = m_chooser(this);
    if (!folder) return;
    m_model.ChooseFolder(*folder);
    WriteControls();
}

// Without a showing the boxes were never filled, so reading them would replace the caller's
// switches with zeros. ApplyFolder does nothing unless Browse chose a folder.
void CSaveOption::accept() {
    if (m_initialised) ReadControls();
    m_model.ApplyFolder();
    QDialog::accept();
}

}  // namespace ui
