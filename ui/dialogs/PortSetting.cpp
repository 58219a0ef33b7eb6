/*
 * Builds the port page and keeps it in step with a CPortSettingModel. Each record place gets its
 * own combo box in m_lists, except the PPS source, which is a radio group, and the differential
 * protocol, which has no control. The lists are filled and set only at the first showing, through
 * EnsureInitialised. After that each user action goes through Handle: all controls are read into
 * the model, the model changes, and WriteControls shows the result, including which controls are
 * enabled and whether the import and save buttons are visible. Import and save pick a file through
 * the given chooser or a QFileDialog.
 */
#include "ui/dialogs/PortSetting.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/app/AppLanguage.h"
#include "ui/controls/ZorvikComboBox.h"

namespace ui {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("CPortSetting", text); }

// These places must match the model's record places: 1 is the PPS source and 2 is the polarity.
constexpr int kPpsSrcPlace = 1;
constexpr int kPolarityPlace = 2;

struct RowTitle {
    const char* title;
    bool hasProtocol;
};
// The rows in record order. The differential row has no protocol list, so its protocol place keeps
// a null entry in m_lists.
constexpr std::array<RowTitle, 6> kRows = {{{"时间同步", true},
                                           {"位置", true},
                                           {"差分", false},
                                           {"姿态", true},
                                           {"罗经", true},
                                           {"表面声速", true}}};

}  // namespace

CPortSetting::CPortSetting(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CPortSetting"));
    setWindowTitle(Tr("端口设置"));
    const auto& fields = PortFields();
    // Each list is named after its record key and stored at its record place, which ReadControls
    // and WriteControls index by.
    auto makeList = [&](int place) {
        // The polarity list ignores the mouse wheel.
        QComboBox* list = place == kPolarityPlace ? new CZorvikComboBox(this) : new QComboBox(this);
        list->setObjectName(QString::fromLatin1(fields[place].key));
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_lists[place] = list;
        return list;
    };

    auto* setRow = new QHBoxLayout;
    setRow->addWidget(new QLabel(Tr("选择配置集"), this));
    setRow->addWidget(makeList(0), 1);
    m_import = new QPushButton(Tr("导入"), this);
    m_import->setObjectName(QStringLiteral("importSet"));
    m_save = new QPushButton(Tr("存储"), this);
    m_save->setObjectName(QStringLiteral("saveSet"));
    setRow->addWidget(m_import);
    setRow->addWidget(m_save);
    m_description = new QLabel(Tr("对选择配置集进行说明"), this);
    m_description->setObjectName(QStringLiteral("setDescription"));
    m_description->setTextFormat(Qt::PlainText);

    auto* ppsRow = new QHBoxLayout;
    m_ppsSrc = new QButtonGroup(this);
    auto* internal = new QRadioButton(Tr("选择内部PPS输入源"), this);
    internal->setObjectName(QStringLiteral("ppsInternal"));
    auto* external = new QRadioButton(Tr("选择外部PPS输入源"), this);
    external->setObjectName(QStringLiteral("ppsExternal"));
    m_ppsSrc->addButton(internal, 0);
    m_ppsSrc->addButton(external, 1);
    ppsRow->addWidget(internal);
    ppsRow->addWidget(external);
    ppsRow->addWidget(new QLabel(Tr("PPS输入极性："), this));
    ppsRow->addWidget(makeList(kPolarityPlace), 1);
    auto* ppsBox = new QGroupBox(QStringLiteral("1PPS"), this);
    ppsBox->setLayout(ppsRow);

    auto* rows = new QGridLayout;
    const char* heads[] = {"端口", "波特率", "流控制", "协议"};
    for (int c = 0; c < 4; ++c) rows->addWidget(new QLabel(Tr(heads[c]), this), 0, c + 1);
    for (int row = 0; row < 6; ++row) {
        // The columns are port, baud rate, flow control, protocol, which is not the record order.
        // For row 2 (differential), first is 11, so places 11, 14 and 13 get lists and place 12
        // gets none.
        const int first = 3 + 4 * row;  // port, protocol, flow control, baud rate
        rows->addWidget(new QLabel(Tr(kRows[row].title), this), row + 1, 0);
        rows->addWidget(makeList(first), row + 1, 1);
        rows->addWidget(makeList(first + 3), row + 1, 2);
        rows->addWidget(makeList(first + 2), row + 1, 3);
        if (kRows[row].hasProtocol) rows->addWidget(makeList(first + 1), row + 1, 4);
    }
    auto* portBox = new QGroupBox(this);
    portBox->setLayout(rows);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(setRow);
    layout->addWidget(m_description);
    layout->addWidget(ppsBox);
    layout->addWidget(portBox);
    layout->addStretch(1);

    // The buttons stay hidden until the model reports the custom set.
    m_import->hide();
    m_save->hide();

    // The radio ids 0 and 1 are the PPS source values the model stores.
    connect(m_ppsSrc, &QButtonGroup::idClicked, this, [this](int id) { Handle([&] { m_model.SetPpsSrc(id); }); });
    // activated is emitted only for user choices, so WriteControls setting the index does not
    // start another set selection.
    connect(m_lists[0], qOverload<int>(&QComboBox::activated), this,
            [this](int index) { Handle([&] { m_model.SelectConfigSet(index); }); });
    connect(m_import, &QPushButton::clicked, this, &CPortSetting::OnImport);
    connect(m_save, &QPushButton::clicked, this, &CPortSetting::OnSave);
}

void CPortSetting::showEvent(QShowEvent* event) {
    EnsureInitialised();
    QWidget::showEvent(event);
}

void CPortSetting::EnsureInitialised() {
    // Runs once. The language is read now, at the first showing, and fixed for the page's
    // lifetime.
    if (m_model.Initialised()) return;
    m_model.Init(g_bEnglish.load() != 0);
    // The lists must be filled before WriteControls sets their indices.
    FillLists();
    WriteControls();
}

void CPortSetting::FillLists() {
    const bool english = m_model.English();
    const auto& fields = PortFields();
    for (int place = 0; place < kPortValueCount; ++place) {
        if (!m_lists[place]) continue;
        for (const std::string& entry : PortListEntries(fields[place].list, english)) {
            // Only the polarity entries go through translation, because the model gives them in
            // one language only. The other entries are already in the chosen language.
            m_lists[place]->addItem(place == kPolarityPlace ? Tr(entry.c_str()) : QString::fromStdString(entry));
        }
    }
}

bool CPortSetting::ReadControls() {
    // Before the first showing the lists are empty and would read as -1, so the model keeps the
    // caller's values.
    if (!m_model.Initialised()) return true;
    PortValues& v = m_model.Values();
    for (int place = 0; place < kPortValueCount; ++place) {
        if (m_lists[place]) v[place] = m_lists[place]->currentIndex();
    }
    // checkedId is -1 when neither radio button is checked.
    v[kPpsSrcPlace] = m_ppsSrc->checkedId();
    return true;
}

template <typename F>
void CPortSetting::Handle(F&& change) {
    // Reading first keeps edits made in other lists, so a change such as choosing the custom set
    // starts from what is on screen.
    ReadControls();
    change();
    WriteControls();
}

void CPortSetting::WriteControls() {
    const PortValues& v = m_model.Values();
    for (int place = 0; place < kPortValueCount; ++place) {
        if (!m_lists[place]) continue;
        m_lists[place]->setCurrentIndex(v[place]);
        // The configuration-set list (place 0) stays enabled, so the user can always leave a
        // preset.
        if (place != 0) m_lists[place]->setEnabled(m_model.ControlsEnabled());
    }
    // button() gives null for an id that is neither 0 nor 1, and then no radio button is checked.
    if (QAbstractButton* b = m_ppsSrc->button(v[kPpsSrcPlace])) b->setChecked(true);
    for (QAbstractButton* b : m_ppsSrc->buttons()) b->setEnabled(m_model.ControlsEnabled());
    // This runs after the loop, so the polarity list follows the PPS source rule rather than the
    // general enabled state.
    m_lists[kPolarityPlace]->setEnabled(m_model.PolarityEnabled());
    m_description->setText(QString::fromStdString(m_model.Description()));
    m_import->setVisible(m_model.ButtonsShown());
    m_save->setVisible(m_model.ButtonsShown());
}

std::optional<std::filesystem::path> CPortSetting::ChooseFile(bool save) {
    // An injected chooser replaces the file dialog.
    if (m_chooser) return m_chooser(save, m_setFolder);
    QFileDialog dialog(this);
    dialog.setNameFilter(QStringLiteral("*.cfs"));
    dialog.setDefaultSuffix(QStringLiteral("cfs"));
    dialog.setDirectory(QString::fromStdString(m_setFolder.string()));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // There is no overwrite prompt; WriteConfigSetFile updates an existing file and keeps its
    // other content.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

void CPortSetting::OnImport() {
    // Controls are not read first, because the import replaces every shown value.
    const auto file = ChooseFile(false);
    if (!file) return;
    m_model.Import(*file);
    WriteControls();
}

void CPortSetting::OnSave() {
    // The file gets what is on screen, including edits not yet passed through Handle.
    ReadControls();
    const auto file = ChooseFile(true);
    if (!file) return;
    m_model.Save(*file);
}

}  // namespace ui
