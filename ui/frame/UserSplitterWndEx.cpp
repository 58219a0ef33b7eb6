#include "ui/frame/UserSplitterWndEx.h"

#include <QResizeEvent>
#include <QWidget>

#include "core/app/WindowTargets.h"
#include "platform/WindowMessage.h"

namespace ui {

int32_t g_splitterHeight = 0;

namespace {

constexpr int kBarWidth = 4;

}  // namespace

CUserSplitterWndEx::CUserSplitterWndEx(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setHandleWidth(kBarWidth);
    setChildrenCollapsible(false);
    for (int column = 0; column < 2; ++column) {
        // An empty column until its view is put in.
        m_columns[column] = new QWidget(this);
        addWidget(m_columns[column]);
    }
}

void CUserSplitterWndEx::SetColumnView(int column, QWidget* view) {
    // A view made with the splitter as its parent is already one of its
    // widgets, and Qt refuses to replace a column by a sibling: take it out
    // first so the view really takes the column's place.
    if (indexOf(view) >= 0) view->setParent(nullptr);
    QWidget* old = replaceWidget(column, view);
    m_columns[column] = view;
    if (column == m_hiddenColumn) view->hide();
    delete old;
}

QWidget* CUserSplitterWndEx::ColumnView(int column) const { return m_columns[column]; }

void CUserSplitterWndEx::HideColumn() {
    if (m_hiddenColumn >= 0) return;
    m_hiddenColumn = 0;
    QWidget* curve = m_columns[0];
    if (curve->isAncestorOf(focusWidget()) || curve->hasFocus()) m_columns[1]->setFocus();
    m_savedWidth = sizes().value(0);
    curve->hide();
    RecalcLayout();
}

void CUserSplitterWndEx::ShowColumn() {
    if (m_hiddenColumn < 0) return;
    const int column = m_hiddenColumn;
    m_hiddenColumn = -1;
    m_info[column].ideal = m_savedWidth;
    m_columns[column]->show();
    RecalcLayout();
}

void CUserSplitterWndEx::SetColumnInfo(int column, int ideal, int minimum) {
    m_info[column] = {ideal, minimum};
}

void CUserSplitterWndEx::RecalcLayout() {
    const int total = width() - (m_hiddenColumn < 0 ? handleWidth() : 0);
    // The minimum widths hold the two columns apart; a column shown alone
    // takes the whole width anyway, and its minimum would otherwise become
    // the window's.
    for (int column = 0; column < 2; ++column)
        m_columns[column]->setMinimumWidth(m_hiddenColumn < 0 ? m_info[column].minimum : 0);
    if (m_hiddenColumn == 0) {
        setSizes({0, total});
        return;
    }
    const int first = m_info[0].ideal < total ? m_info[0].ideal : total;
    setSizes({first, total - first});
}

void CUserSplitterWndEx::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    g_splitterHeight = event->size().height();
    platform::PostWindowMessage(kMainWnd, WM_SPLITTER_RELAYOUT, 0, 0);
}

}  // namespace ui
