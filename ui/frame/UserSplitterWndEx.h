// The main frame's client splitter: one row of two columns, the amplitude
// curve view in column 0 and the main view in column 1. Column 0 can be
// hidden and shown again with its width kept; every size change stores the
// client height in g_splitterHeight and posts WM_SPLITTER_RELAYOUT to the
// main frame.
#pragma once

#include <QSplitter>

#include <cstdint>

namespace ui {

// The splitter's client height, stored at every size change (GUI thread).
extern int32_t g_splitterHeight;

// Relay the splitter out after a size change (main frame); both parameters 0.
inline constexpr unsigned WM_SPLITTER_RELAYOUT = 0x4D7;

class CUserSplitterWndEx : public QSplitter {
public:
    explicit CUserSplitterWndEx(QWidget* parent = nullptr);

    // Puts a view into a column (0 or 1); the splitter owns it.
    void SetColumnView(int column, QWidget* view);
    QWidget* ColumnView(int column) const;

    // Hides column 0, keeping its width; the main view takes the focus when
    // the curve view had it.
    void HideColumn();
    // Shows the hidden column again at the width it had.
    void ShowColumn();
    // Index of the hidden column, -1 when none.
    int HiddenColumn() const { return m_hiddenColumn; }

    // A column's ideal and minimum width for the next layout.
    void SetColumnInfo(int column, int ideal, int minimum);
    // Lays the columns out at their ideal widths; the last shown column takes
    // what is left.
    void RecalcLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ColumnInfo {
        int ideal = 0;
        int minimum = 0;
    };
    QWidget* m_columns[2] = {};
    ColumnInfo m_info[2];
    int m_hiddenColumn = -1;
    int m_savedWidth = 0;
};

}  // namespace ui
