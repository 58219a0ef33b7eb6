// The work-parameter pane at the bottom of the main frame: it holds the
// work-parameter panel and the replay bar on top of each other, exactly one
// of them shown (the panel in live operation, the bar in replay), and its
// title names the one shown. The pane cannot float or be closed; its title
// bar button folds it down to the title and opens it again.
#pragma once

#include <QDockWidget>

class QStackedWidget;
class QToolButton;

namespace ui {

class CWorkParaWnd : public QDockWidget {
public:
    explicit CWorkParaWnd(QWidget* parent = nullptr);

    // The two views, put in by their owners; the pane owns them.
    void SetPanel(QWidget* panel);
    void SetReplayBar(QWidget* bar);
    QWidget* Panel() const { return m_panel; }
    QWidget* ReplayBar() const { return m_replayBar; }

    // Live operation: the panel, titled "Control Panel" / "工作参数".
    void ShowLiveView();
    // Replay: the bar, titled "Replay Ctrl" / "回放控制".
    void ShowReplayView();
    bool ShowsReplay() const { return m_showsReplay; }

    // Folds the pane down to its title bar or opens it again.
    void SetFolded(bool folded);
    bool IsFolded() const { return m_folded; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void SetView(QWidget*& slot, QWidget* view);
    void Apply();

    QStackedWidget* m_stack;
    QWidget* m_titleBar;
    QToolButton* m_foldButton;
    QWidget* m_panel = nullptr;
    QWidget* m_replayBar = nullptr;
    bool m_showsReplay = false;
    bool m_folded = false;
};

}  // namespace ui
