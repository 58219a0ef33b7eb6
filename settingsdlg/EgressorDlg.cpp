/*
 * Builds the output-settings dialog: a switch, a target list, and one page per output target
 * stacked in a single grid cell. Each page is a COutputPage that Shows fields of the dialog's
 * working OutputDialogValues copy and Reads edits back. Most pages are CRowsPage objects built
 * from a PageSpec whose accessors point into that copy; one is hand-built, and an empty type-0
 * page stands for output off. A switch click reads every page before redrawing, and choosing a
 * target resets that target's values. accept reads the listed pages and stops at the first bad
 * port.
 */
#include "settingsdlg/EgressorDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace settingsdlg {

// Looks the source text up under kEgressorContext at call time. The constants below hold only
// source texts, since QT_TRANSLATE_NOOP yields its source argument unchanged and just marks it for
// extraction.
QString EgressorText(const char* source) { return QCoreApplication::translate(kEgressorContext, source); }

namespace {

// Texts of the dialog and its pages (Chinese source texts, translated in
// EgressorMultiLang.ts).
constexpr const char* kCaption = QT_TRANSLATE_NOOP("Egressor", "输出设置");
constexpr const char* kSwitchText = QT_TRANSLATE_NOOP("Egressor", "数据输出开关");
constexpr const char* kTargetLabel = QT_TRANSLATE_NOOP("Egressor", "配置类型：");
constexpr const char* kOk = QT_TRANSLATE_NOOP("Egressor", "确定");
constexpr const char* kCancel = QT_TRANSLATE_NOOP("Egressor", "取消");
constexpr const char* kUdpGroup = QT_TRANSLATE_NOOP("Egressor", "通信协议： UDP");
constexpr const char* kTcpGroup = QT_TRANSLATE_NOOP("Egressor", "通信协议： TCP 服务器");
constexpr const char* kTargetIp = QT_TRANSLATE_NOOP("Egressor", "目标IP：");
constexpr const char* kLocalIp = QT_TRANSLATE_NOOP("Egressor", "本机IP：");
constexpr const char* kDataTypes = QT_TRANSLATE_NOOP("Egressor", "数据类型：");
constexpr const char* kTargetPort = QT_TRANSLATE_NOOP("Egressor", "目标端口：");
constexpr const char* kLocalPort = QT_TRANSLATE_NOOP("Egressor", "本机端口：");
constexpr const char* kZdaRow = QT_TRANSLATE_NOOP("Egressor", "ZDA同步输出");
constexpr const char* kGpsRow = QT_TRANSLATE_NOOP("Egressor", "GPS数据输出");
constexpr const char* kAttRow = QT_TRANSLATE_NOOP("Egressor", "姿态数据输出");
constexpr const char* kMultibeamRow = QT_TRANSLATE_NOOP("Egressor", "多波束数据输出");
constexpr const char* kImageRow = QT_TRANSLATE_NOOP("Egressor", "ZorvikImage输出");
constexpr const char* kWaterColumnRow = QT_TRANSLATE_NOOP("Egressor", "水体图像数据输出");
// The two port warnings: ReportPortFailure picks the range text for PortTextCheck::OutOfRange and
// this one for any other failure.
constexpr const char* kNotInteger = QT_TRANSLATE_NOOP("Egressor", "请输入一个整数。");
constexpr const char* kOutOfRange = QT_TRANSLATE_NOOP("Egressor", "请输入一个介于 0 和 65535 之间的整数。");
// The names of three targets come from the string table, so the English
// resources may rename them; the other two are proper names.
constexpr const char* kTelvaneName = QT_TRANSLATE_NOOP("Egressor", "Telvane");
constexpr const char* kQuoralisName = QT_TRANSLATE_NOOP("Egressor", "Quoralis");
constexpr const char* kMarluxName = QT_TRANSLATE_NOOP("Egressor", "Marlux");

}  // namespace

// ---------------------------------------------------------------------------

class CIpAddressEdit : public QLineEdit {
public:
    // The validator admits up to four dot-separated groups of at most three digits, with spaces
    // around them. It also admits unfinished text such as "10." or an empty field, and values like
    // 999. Whether the text is an address is left to ParseIpv4. The 15-character limit fits the
    // longest dotted form, 255.255.255.255.
    explicit CIpAddressEdit(QWidget* parent) : QLineEdit(parent) {
        static const QRegularExpression kDotted(
            QStringLiteral("^\\s*(\\d{0,3})?(\\.\\d{0,3}){0,3}\\s*$"));
        setValidator(new QRegularExpressionValidator(kDotted, this));
        setMaxLength(15);
    }
    // Formats a host-order address with FormatIpv4. Address reads it back and keeps `previous`
    // when ParseIpv4 rejects the text, so an unfinished edit never clears a stored address.
    void SetAddress(uint32_t hostOrder) { setText(QString::fromStdString(FormatIpv4(hostOrder))); }
    // The address shown; `previous` when the text is not a complete address.
    uint32_t Address(uint32_t previous) const { return ParseIpv4(text().toStdString()).value_or(previous); }
};

COutputPage::COutputPage(int32_t type, bool consumeEnterEscape, QWidget* parent)
    : QWidget(parent), m_type(type), m_consumeEnterEscape(consumeEnterEscape) {}

// When the page was built to consume them, Return, Enter and Escape are accepted here and not
// handed to QWidget, so they stop here and never reach the dialog. The dialog's own key handling
// would otherwise press its default button or reject it.
void COutputPage::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (m_consumeEnterEscape && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// The port edit has no validator and takes up to ten characters; ParsePortText alone decides
// whether the text is a port.
QLineEdit* NewPortEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(10);
    edit->setFixedWidth(80);
    return edit;
}

void ShowPort(QLineEdit* edit, int port) { edit->setText(QString::number(port)); }

// Reads one port edit; a failing text keeps the value and records the failure.
void ReadPort(QLineEdit* edit, int& port, COutputPage::Failure& failure) {
    const PortText parsed = ParsePortText(edit->text().toStdString());
    if (parsed.check == PortTextCheck::Ok) {
        port = parsed.value;
    } else if (!failure.edit) {
        // Only the first failing edit is recorded. After a whole page is read, the failure points
        // at the earliest bad port in row order, while the other ports have already taken their
        // valid values.
        failure = {edit, parsed.check};
    }
}

// A page of data rows, each a check box and a port, in groups that each have
// one address field: the Quoralis, QINSy, Hypack, Marlux and Trevask pages.
struct RowSpec {
    const char* label;
    // Returns the PageRow of the values that this row shows and fills; the captureless lambdas of
    // the specs convert to this pointer type.
    PageRow& (*row)(OutputDialogValues&);
};
struct GroupSpec {
    const char* title;
    const char* addressLabel;
    // Returns the address field that the group's address edit shows and fills.
    uint32_t& (*address)(OutputDialogValues&);
    // False leaves the address edit disabled, as for a local address; Read still copies its text
    // back.
    bool addressEnabled;
    const char* portHeader;
    std::vector<RowSpec> rows;
};
struct PageSpec {
    const char* objectName;
    int32_t type;
    // When false, the check boxes are disabled, yet Read still writes each row's on flag from
    // them.
    bool checksEnabled;
    bool consumeEnterEscape;
    std::vector<GroupSpec> groups;
};

// Lays out one group box per GroupSpec: the address on grid row 0, the column headers on row 1 and
// the data rows from row 2 down. Widgets are named address<group>, check<n> and port<n>, with n
// counted across all groups. So a page with a four-row group and a one-row group has check0 to
// check4.
class CRowsPage : public COutputPage {
public:
    CRowsPage(const PageSpec& spec, QWidget* parent) : COutputPage(spec.type, spec.consumeEnterEscape, parent) {
        setObjectName(QString::fromLatin1(spec.objectName));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const GroupSpec& g : spec.groups) {
            auto* box = new QGroupBox(EgressorText(g.title), this);
            auto* grid = new QGridLayout(box);
            // The group keeps a copy of its spec so Show and Read can call its address accessor
            // later.
            Group group{g, new CIpAddressEdit(box), {}};
            group.address->setEnabled(g.addressEnabled);
            // m_groups.size() is read before this group is pushed, so the first group is address0.
            group.address->setObjectName(QStringLiteral("address%1").arg(m_groups.size()));
            grid->addWidget(new QLabel(EgressorText(g.addressLabel), box), 0, 0);
            grid->addWidget(group.address, 0, 1);
            grid->addWidget(new QLabel(EgressorText(kDataTypes), box), 1, 0);
            grid->addWidget(new QLabel(EgressorText(g.portHeader), box), 1, 1);
            int line = 2;
            for (const RowSpec& r : g.rows) {
                Row row{r.row, new QCheckBox(EgressorText(r.label), box), NewPortEdit(box)};
                row.check->setEnabled(spec.checksEnabled);
                // Named by their row on the page (groups counted through), for tests.
                const int index = static_cast<int>(m_rowCount++);
                row.check->setObjectName(QStringLiteral("check%1").arg(index));
                row.port->setObjectName(QStringLiteral("port%1").arg(index));
                grid->addWidget(row.check, line, 0);
                grid->addWidget(row.port, line, 1);
                group.rows.push_back(row);
                ++line;
            }
            layout->addWidget(box);
            m_groups.push_back(std::move(group));
        }
        layout->addStretch(1);
    }

    // Fills each group's address edit and each row's check box and port from the values.
    void Show(const OutputDialogValues& values) override {
        auto& v = const_cast<OutputDialogValues&>(values);  // the accessors only read here
        for (const Group& g : m_groups) {
            g.address->SetAddress(g.spec.address(v));
            for (const Row& r : g.rows) {
                r.check->setChecked(r.row(v).on != 0);
                ShowPort(r.port, r.row(v).port);
            }
        }
    }

    // Writes back every field of the page even when a port fails. The address keeps its value when
    // the text is not an address, each on flag becomes 1 or 0 from its check box, and a port
    // changes only when its text parses. The returned failure names the first bad port edit.
    Failure Read(OutputDialogValues& v) const override {
        Failure failure;
        for (const Group& g : m_groups) {
            uint32_t& address = g.spec.address(v);
            address = g.address->Address(address);
            for (const Row& r : g.rows) {
                PageRow& row = r.row(v);
                row.on = r.check->isChecked() ? 1 : 0;
                ReadPort(r.port, row.port, failure);
            }
        }
        return failure;
    }

private:
    struct Row {
        PageRow& (*row)(OutputDialogValues&);
        QCheckBox* check;
        QLineEdit* port;
    };
    struct Group {
        GroupSpec spec;
        CIpAddressEdit* address;
        std::vector<Row> rows;
    };
    std::vector<Group> m_groups;
    std::size_t m_rowCount = 0;
};

// The Telvane page: one TCP server on a local port; five data check boxes.
class CTelvanePage : public COutputPage {
public:
    // The local address edit is disabled and only displays the value. The single port edit is
    // named port0 and the five check boxes check0 to check4, matching the names CRowsPage gives.
    // Enter and Escape are not consumed on this page.
    explicit CTelvanePage(QWidget* parent) : COutputPage(kTargetTelvane, false, parent) {
        setObjectName(QStringLiteral("telvane"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* box = new QGroupBox(EgressorText(kTcpGroup), this);
        auto* grid = new QGridLayout(box);
        m_address = new CIpAddressEdit(box);
        m_address->setEnabled(false);
        m_port = NewPortEdit(box);
        m_port->setObjectName(QStringLiteral("port0"));
        grid->addWidget(new QLabel(EgressorText(kLocalIp), box), 0, 0);
        grid->addWidget(m_address, 0, 1);
        grid->addWidget(new QLabel(EgressorText(kLocalPort), box), 1, 0);
        grid->addWidget(m_port, 1, 1);
        grid->addWidget(new QLabel(EgressorText(kDataTypes), box), 2, 0);
        const char* labels[5] = {kGpsRow, kAttRow, kMultibeamRow, kImageRow, kWaterColumnRow};
        for (int i = 0; i < 5; ++i) {
            m_checks[i] = new QCheckBox(EgressorText(labels[i]), box);
            m_checks[i]->setObjectName(QStringLiteral("check%1").arg(i));
            grid->addWidget(m_checks[i], 3 + i, 0, 1, 2);
        }
        layout->addWidget(box);
        layout->addStretch(1);
    }

    void Show(const OutputDialogValues& v) override {
        const TelvanePage& p = v.telvane;
        m_address->SetAddress(p.localAddress);
        ShowPort(m_port, p.localPort);
        const int on[5] = {p.gps, p.att, p.multibeam, p.image, p.waterColumn};
        for (int i = 0; i < 5; ++i) m_checks[i]->setChecked(on[i] != 0);
    }

    Failure Read(OutputDialogValues& v) const override {
        TelvanePage& p = v.telvane;
        Failure failure;
        p.localAddress = m_address->Address(p.localAddress);
        ReadPort(m_port, p.localPort, failure);
        // Same order as the labels and as Show, so check box i writes the field that Show read
        // into it.
        int* on[5] = {&p.gps, &p.att, &p.multibeam, &p.image, &p.waterColumn};
        for (int i = 0; i < 5; ++i) *on[i] = m_checks[i]->isChecked() ? 1 : 0;
        return failure;
    }

private:
    CIpAddressEdit* m_address = nullptr;
    QLineEdit* m_port = nullptr;
    QCheckBox* m_checks[5] = {};
};

// The page shown while the output is off.
class CEmptyPage : public COutputPage {
public:
    // Type 0 is the page ApplySwitch shows while the output is off. It has nothing to show or
    // read, and Read reports no failure.
    explicit CEmptyPage(QWidget* parent) : COutputPage(0, false, parent) { setObjectName(QStringLiteral("empty")); }
    void Show(const OutputDialogValues&) override {}
    Failure Read(OutputDialogValues&) const override { return {}; }
};

// Builds five rows in the order ZDA, GPS, attitude, multibeam, image, each with the accessor given
// for it.
std::vector<RowSpec> FiveRows(PageRow& (*zda)(OutputDialogValues&), PageRow& (*gps)(OutputDialogValues&),
                              PageRow& (*att)(OutputDialogValues&), PageRow& (*mb)(OutputDialogValues&),
                              PageRow& (*img)(OutputDialogValues&)) {
    return {{kZdaRow, zda}, {kGpsRow, gps}, {kAttRow, att}, {kMultibeamRow, mb}, {kImageRow, img}};
}

// Fields in order: object name, type, checks enabled, consumes Enter and Escape, groups. Here: one
// UDP group with an editable target address and three rows; check boxes disabled; Enter and Escape
// swallowed.
PageSpec MarluxSpec() {
    return {"marlux", kTargetMarlux, false, true,
            {{kUdpGroup, kTargetIp, [](OutputDialogValues& v) -> uint32_t& { return v.marlux.address; }, true,
              kTargetPort,
              {{kGpsRow, [](OutputDialogValues& v) -> PageRow& { return v.marlux.gps; }},
               {kAttRow, [](OutputDialogValues& v) -> PageRow& { return v.marlux.att; }},
               {kMultibeamRow, [](OutputDialogValues& v) -> PageRow& { return v.marlux.multibeam; }}}}}};
}

PageSpec QuoralisSpec() {
    return {"quoralis", kTargetQuoralis, false, true,
            {{kUdpGroup, kTargetIp, [](OutputDialogValues& v) -> uint32_t& { return v.quoralis.address; }, true,
              kTargetPort,
              FiveRows([](OutputDialogValues& v) -> PageRow& { return v.quoralis.zda; },
                       [](OutputDialogValues& v) -> PageRow& { return v.quoralis.gps; },
                       [](OutputDialogValues& v) -> PageRow& { return v.quoralis.att; },
                       [](OutputDialogValues& v) -> PageRow& { return v.quoralis.multibeam; },
                       [](OutputDialogValues& v) -> PageRow& { return v.quoralis.image; })}}};
}

// The five rows again, but with check boxes the user can toggle and with Enter and Escape passed
// on to the dialog.
PageSpec QinsySpec() {
    return {"qinsy", kTargetQinsy, true, false,
            {{kUdpGroup, kTargetIp, [](OutputDialogValues& v) -> uint32_t& { return v.qinsy.address; }, true,
              kTargetPort,
              FiveRows([](OutputDialogValues& v) -> PageRow& { return v.qinsy.zda; },
                       [](OutputDialogValues& v) -> PageRow& { return v.qinsy.gps; },
                       [](OutputDialogValues& v) -> PageRow& { return v.qinsy.att; },
                       [](OutputDialogValues& v) -> PageRow& { return v.qinsy.multibeam; },
                       [](OutputDialogValues& v) -> PageRow& { return v.qinsy.image; })}}};
}

// The only spec with two groups: a UDP group of four rows, and a TCP group with a disabled local
// address and the attitude row. So check4 and port4 belong to the second group.
PageSpec HypackSpec() {
    return {"hypack", kTargetHypack, true, false,
            {{kUdpGroup, kTargetIp, [](OutputDialogValues& v) -> uint32_t& { return v.hypack.address; }, true,
              kTargetPort,
              {{kZdaRow, [](OutputDialogValues& v) -> PageRow& { return v.hypack.zda; }},
               {kGpsRow, [](OutputDialogValues& v) -> PageRow& { return v.hypack.gps; }},
               {kMultibeamRow, [](OutputDialogValues& v) -> PageRow& { return v.hypack.multibeam; }},
               {kImageRow, [](OutputDialogValues& v) -> PageRow& { return v.hypack.image; }}}},
             {kTcpGroup, kLocalIp, [](OutputDialogValues& v) -> uint32_t& { return v.hypack.localAddress; }, false,
              kLocalPort,
              {{kAttRow, [](OutputDialogValues& v) -> PageRow& { return v.hypack.att; }}}}}};
}

// A single multibeam row with disabled check boxes; accept never reads this page, and no list
// entry selects it.
PageSpec TrevaskSpec() {
    return {"trevask", kTargetTrevask, false, false,
            {{kUdpGroup, kTargetIp, [](OutputDialogValues& v) -> uint32_t& { return v.trevask.address; }, true,
              kTargetPort,
              {{kMultibeamRow, [](OutputDialogValues& v) -> PageRow& { return v.trevask.multibeam; }}}}}};
}

}  // namespace

// ---------------------------------------------------------------------------

CEgressor::CEgressor(const OutputDialogValues& values, QWidget* parent) : QDialog(parent), m_values(values) {
    // The layout is the switch and target list on top, the page area below them, then the OK and
    // Cancel buttons. The pages exist before their values are shown, and the list is filled before
    // ApplySwitch picks an index from it.
    setWindowTitle(EgressorText(kCaption));
    setObjectName(QStringLiteral("CEgressor"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_switch = new QCheckBox(EgressorText(kSwitchText), this);
    m_switch->setObjectName(QStringLiteral("switch"));
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("target"));
    top->addWidget(m_switch);
    top->addSpacing(24);
    top->addWidget(new QLabel(EgressorText(kTargetLabel), this));
    top->addWidget(m_target, 1);
    layout->addLayout(top);

    auto* area = new QWidget(this);  // the page area: every page lies on it
    CreatePages(area);
    layout->addWidget(area, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(EgressorText(kOk), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ok"));
    buttons->addButton(EgressorText(kCancel), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    // accept is virtual in QDialog, so the OK button runs CEgressor::accept and its port checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &CEgressor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEgressor::reject);
    layout->addWidget(buttons);

    FillTargetList();
    ShowAllPages();
    m_switch->setChecked(m_values.outputSwitch != 0);
    // ApplySwitch enables or disables the target list and makes one page visible according to the
    // stored switch.
    ApplySwitch();

    // clicked and activated come only from the user, not from setChecked or setCurrentIndex, so
    // the programmatic changes made in ApplySwitch and the handlers do not run these handlers
    // again.
    connect(m_switch, &QCheckBox::clicked, this, [this] { OnSwitchClicked(); });
    connect(m_target, &QComboBox::activated, this, [this] { OnTargetChosen(); });
}

CEgressor::~CEgressor() = default;

// All seven pages go into cell (0, 0) of one grid and start hidden. The area's minimum size is the
// largest size hint among them, so it has room for whichever page is shown.
void CEgressor::CreatePages(QWidget* area) {
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    m_pages.push_back(new CRowsPage(MarluxSpec(), area));
    m_pages.push_back(new CRowsPage(QuoralisSpec(), area));
    m_pages.push_back(new CRowsPage(HypackSpec(), area));
    m_pages.push_back(new CRowsPage(TrevaskSpec(), area));
    m_pages.push_back(new CEmptyPage(area));
    m_pages.push_back(new CTelvanePage(area));
    m_pages.push_back(new CRowsPage(QinsySpec(), area));
    QSize room;
    for (COutputPage* page : m_pages) {
        grid->addWidget(page, 0, 0);  // one cell: the pages lie over one another
        room = room.expandedTo(page->sizeHint());
        page->hide();
    }
    area->setMinimumSize(room);
}

void CEgressor::FillTargetList() {
    m_target->addItem(EgressorText(kTelvaneName));
    m_target->addItem(EgressorText(kQuoralisName));
    m_target->addItem(EgressorText(kMarluxName));
    m_target->addItem(QStringLiteral("Hypack"));
    m_target->addItem(QStringLiteral("QINSy"));
}

// Linear search over the pages by Type; nullptr when none matches. Each type that accept asks for
// has a page built in CreatePages.
COutputPage* CEgressor::PageOf(int32_t type) const {
    const auto it = std::find_if(m_pages.begin(), m_pages.end(), [type](COutputPage* p) { return p->Type() == type; });
    return it == m_pages.end() ? nullptr : *it;
}

// With the output on, the list is enabled and set to the stored target with its signals blocked,
// and that page is shown without resetting its values. With the output off, the list is disabled
// and only the type-0 empty page stays visible.
void CEgressor::ApplySwitch() {
    if (m_values.outputSwitch != 0) {
        m_target->setEnabled(true);
        const QSignalBlocker block(m_target);
        m_target->setCurrentIndex(ListIndexForType(m_values.targetType));
        ShowPageForSelection(false);
    } else {
        m_target->setEnabled(false);
        for (COutputPage* page : m_pages) page->setVisible(page->Type() == 0);
    }
}

void CEgressor::ShowAllPages() {
    for (COutputPage* page : m_pages) page->Show(m_values);
}

// When the list position maps to a type, that type becomes the stored target, and a choice by the
// user also resets its values with ResetPageForTarget. Every page is then redrawn from the stored
// values before the visible one is picked.
void CEgressor::ShowPageForSelection(bool resetFromUser) {
    if (const auto type = TypeForListIndex(m_target->currentIndex())) {
        m_values.targetType = *type;
        if (resetFromUser) ResetPageForTarget(m_values, *type);
    }
    ShowAllPages();
    // Only the targets of the list have a page to show; the Trevask page never shows.
    if (ListIndexForType(m_values.targetType) < 0) return;
    // Each page is visible only when its type is the stored target, which hides the empty page.
    for (COutputPage* page : m_pages) page->setVisible(page->Type() == m_values.targetType);
}

// The pages are read into the stored values before ApplySwitch redraws them, so typed values
// survive the redraw when the output is turned on.
void CEgressor::OnSwitchClicked() {
    m_values.outputSwitch = m_switch->isChecked() ? 1 : 0;
    for (COutputPage* page : m_pages) page->Read(m_values);  // a failing port keeps its value
    ApplySwitch();
    m_switch->setChecked(m_values.outputSwitch != 0);
}

// Unlike a switch click, choosing a target does not read the pages first. ShowPageForSelection
// redraws them from the stored values after resetting the chosen target.
void CEgressor::OnTargetChosen() {
    m_values.outputSwitch = m_switch->isChecked() ? 1 : 0;
    ShowPageForSelection(true);
    m_switch->setChecked(m_values.outputSwitch != 0);
}

// Picks the range warning or the not-an-integer warning from the failure's check and shows it as
// plain text in a modal box titled like the dialog. It then puts the focus on the bad port edit
// with its text selected for retyping.
void CEgressor::ReportPortFailure(const COutputPage::Failure& failure) {
    const char* text = failure.check == PortTextCheck::OutOfRange ? kOutOfRange : kNotInteger;
    QMessageBox box(QMessageBox::Warning, windowTitle(), EgressorText(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    failure.edit->setFocus();
    failure.edit->selectAll();
}

// Pages are read in the fixed order listed. At the first page with a bad port, the warning is
// shown and the dialog stays open, and the values of pages read before it are already in the
// stored values. Only when every page reads cleanly are the switch state stored and the dialog
// accepted.
void CEgressor::accept() {
    // The Trevask page is never shown: it keeps the values loaded from the record.
    for (int32_t type : {kTargetMarlux, kTargetQuoralis, kTargetHypack, kTargetTelvane, kTargetQinsy}) {
        const COutputPage::Failure failure = PageOf(type)->Read(m_values);
        if (failure.edit) {
            ReportPortFailure(failure);
            return;
        }
    }
    m_values.outputSwitch = m_switch->isChecked() ? 1 : 0;
    QDialog::accept();
}

}  // namespace settingsdlg
