/*
 * Builds and updates the device information dialog: a non-modal window, made on first use, that
 * holds three QTableWidget lists shaped by InfoListColumns and InfoListRows. Show makes the window
 * once and shows it again afterwards. FillStatusList and FillAdapterList keep a copy of their
 * source texts and pass the cells from StatusListCells or AdapterListCells to WriteCells, which
 * writes each cell into the list its id names.
 */
#include "ui/info/SonarDeviceInfoDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

#include "core/app/AppLanguage.h"

namespace ui {

namespace {

// The translation context is the class name, so translations are looked up under
// CSonarDeviceInfoDlg.
QString Tr(const char* text) { return QCoreApplication::translate("CSonarDeviceInfoDlg", text); }

// Dialog units of the dialog's layout to pixels.
constexpr double kUnitX = 1.75;
// For example, 145 units become 253 pixels, because the int cast truncates 253.75.
constexpr double kUnitY = 1.75;
constexpr int kRowHeight = 20;

// A report list with grid lines, its columns and empty rows; the texts are
// device texts shown as they are (table items never read markup).
QTableWidget* MakeList(QWidget* parent, int id, int widthUnits, int heightUnits, bool english) {
    auto* list = new QTableWidget(parent);
    // Object names follow the control id; the system list, for example, is named list1177.
    list->setObjectName(QStringLiteral("list%1").arg(id));
    const std::vector<InfoColumn> columns = InfoListColumns(id, english);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setRowCount(InfoListRows(id));
    QStringList titles;
    for (const InfoColumn& c : columns) titles << QString::fromStdString(c.title);
    list->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) list->setColumnWidth(i, columns[i].width);
    list->horizontalHeader()->setHighlightSections(false);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(kRowHeight);
    list->setShowGrid(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setWordWrap(false);
    // At least the dialog's size, and high enough for every row.
    const int rowsHeight = list->horizontalHeader()->sizeHint().height() + list->rowCount() * kRowHeight +
                           2 * list->frameWidth();
    list->setMinimumSize(static_cast<int>(widthUnits * kUnitX),
                         std::max(static_cast<int>(heightUnits * kUnitY), rowsHeight));
    return list;
}

}  // namespace

void CSonarDeviceInfoDlg::Show(QWidget* parent) {
    // m_window is a QPointer, so it reads null after its parent is destroyed, and the next Show
    // then builds a new window and new lists.
    if (!m_window) {
        // The language is read only when the window is built, so the headers keep that language
        // even if g_bEnglish changes later.
        const bool english = g_bEnglish.load() != 0;
        m_window = new QDialog(parent);
        m_window->setObjectName(QStringLiteral("CSonarDeviceInfoDlg"));
        m_window->setWindowTitle(Tr("设备信息"));
        m_window->setModal(false);
        m_system = MakeList(m_window, kSystemInfoList, 145, 198, english);
        m_buffer = MakeList(m_window, kBufferInfoList, 160, 198, english);
        m_power = MakeList(m_window, kPowerInfoList, 311, 69, english);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, m_window);
        buttons->button(QDialogButtonBox::Ok)->setText(Tr("确定"));
        // OK only accepts, which hides the dialog; the object and its lists remain for the next
        // Show.
        QObject::connect(buttons, &QDialogButtonBox::accepted, m_window.data(), &QDialog::accept);

        auto* grid = new QGridLayout(m_window);
        grid->addWidget(new QLabel(Tr("系统信息："), m_window), 0, 0);
        grid->addWidget(new QLabel(Tr("缓冲区信息："), m_window), 0, 1);
        grid->addWidget(m_system, 1, 0);
        grid->addWidget(m_buffer, 1, 1);
        grid->addWidget(new QLabel(Tr("电源信息："), m_window), 2, 0, 1, 2);
        grid->addWidget(m_power, 3, 0, 1, 2);
        grid->addWidget(buttons, 4, 0, 1, 2);
        // Only row 1, which holds the system and buffer lists, takes extra height when the window
        // grows.
        grid->setRowStretch(1, 1);
    }
    m_window->show();
    m_window->raise();
}

QTableWidget* CSonarDeviceInfoDlg::List(int id) const {
    if (!m_window) return nullptr;
    switch (id) {
        case kSystemInfoList: return m_system;
        case kPowerInfoList: return m_power;
        case kBufferInfoList: return m_buffer;
        default: return nullptr;
    }
}

void CSonarDeviceInfoDlg::WriteCells(const std::vector<InfoCell>& cells) {
    for (const InfoCell& c : cells) {
        QTableWidget* list = List(c.list);
        const QString text = QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size()));
        // An existing item is updated in place; a cell written for the first time gets a new item.
        if (QTableWidgetItem* item = list->item(c.row, c.column)) item->setText(text);
        else list->setItem(c.row, c.column, new QTableWidgetItem(text));
    }
}

void CSonarDeviceInfoDlg::FillStatusList(const SonarStatusStrings& status) {
    if (!m_window) return;
    m_status = status;
    WriteCells(StatusListCells(m_status, g_bEnglish.load() != 0));
}

void CSonarDeviceInfoDlg::FillAdapterList() {
    if (!m_window) return;
    // Reads g_adapterInfo itself, whereas FillStatusList is handed its copy by the caller.
    m_adapter = g_adapterInfo.Get();
    WriteCells(AdapterListCells(m_adapter, g_bEnglish.load() != 0));
}

CSonarDeviceInfoDlg& SonarDeviceInfoDlg() {
    // A function-local static, built on the first call and kept for the whole run.
    static CSonarDeviceInfoDlg dialog;
    return dialog;
}

}  // namespace ui
