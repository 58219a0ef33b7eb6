/*
 * Builds the bottom dock pane: a custom title bar with a label and a fold button, over a stacked
 * widget holding the panel and the replay bar. Each public setter changes one member and then
 * calls Apply, which rebuilds everything from those members: the title from the language flag and
 * the live/replay choice, the view brought forward, and whether the stack is visible.
 */
#include "ui/frame/WorkParaWnd.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

#include "core/app/AppLanguage.h"

namespace ui {

CWorkParaWnd::CWorkParaWnd(QWidget* parent)
    : QDockWidget(parent), m_stack(new QStackedWidget(this)), m_titleBar(new QWidget(this)),
      m_foldButton(new QToolButton(m_titleBar)) {
    setObjectName(QStringLiteral("workParaPane"));  // pane 102
    setFeatures(QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);

    auto* title = new QLabel(m_titleBar);
    title->setObjectName(QStringLiteral("paneTitle"));
    m_foldButton->setObjectName(QStringLiteral("foldButton"));
    m_foldButton->setAutoRaise(true);
    connect(m_foldButton, &QToolButton::clicked, this, [this] { SetFolded(!m_folded); });
    // The label follows the dock's window title, so each setWindowTitle in Apply also updates the
    // custom title bar.
    connect(this, &QDockWidget::windowTitleChanged, title, &QLabel::setText);
    auto* row = new QHBoxLayout(m_titleBar);
    row->setContentsMargins(6, 2, 2, 2);
    row->addWidget(title);
    row->addStretch();
    row->addWidget(m_foldButton);
    setTitleBarWidget(m_titleBar);

    setWidget(m_stack);
    Apply();
}

// The view already in the slot is taken out of the stack and deleted before the new one is added.
void CWorkParaWnd::SetView(QWidget*& slot, QWidget* view) {
    if (slot) {
        m_stack->removeWidget(slot);
        delete slot;
    }
    slot = view;
    m_stack->addWidget(view);
    Apply();
}

void CWorkParaWnd::SetPanel(QWidget* panel) { SetView(m_panel, panel); }
void CWorkParaWnd::SetReplayBar(QWidget* bar) { SetView(m_replayBar, bar); }

void CWorkParaWnd::ShowLiveView() {
    m_showsReplay = false;
    Apply();
}

void CWorkParaWnd::ShowReplayView() {
    m_showsReplay = true;
    Apply();
}

void CWorkParaWnd::SetFolded(bool folded) {
    m_folded = folded;
    Apply();
}

void CWorkParaWnd::Apply() {
    const bool english = g_bEnglish != 0;
    if (m_showsReplay)
        setWindowTitle(english ? QStringLiteral("Replay Ctrl") : QStringLiteral("回放控制"));
    else
        setWindowTitle(english ? QStringLiteral("Control Panel") : QStringLiteral("工作参数"));
    QWidget* shown = m_showsReplay ? m_replayBar : m_panel;
    // A view that has not been put in yet is skipped, and the stack keeps showing its current
    // widget.
    if (shown) m_stack->setCurrentWidget(shown);
    m_stack->setVisible(!m_folded);
    m_foldButton->setArrowType(m_folded ? Qt::UpArrow : Qt::DownArrow);
}

// Accepting the event stops it from reaching the parent window, so no context menu opens over the
// pane.
void CWorkParaWnd::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace ui
