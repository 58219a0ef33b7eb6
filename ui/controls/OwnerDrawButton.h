// The state and drawing shared by the program's self-drawn buttons (CMyButton,
// CColorButton): colours per state, an optional image beside, above or right
// of the caption, hover tracking on flat buttons, a tooltip, check-box
// behaviour. Subclasses change the drawing through the virtual Draw* steps.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

class QPainter;

class COwnerDrawButton : public QPushButton {
    Q_OBJECT
public:
    // Where the image sits relative to the caption.
    enum Alignment { ImageLeft = 0, ImageAbove = 1, ImageRight = 2 };
    // The six colours: background and text for the hover/pressed state, the
    // rest state and the focused state.
    enum ColourSlot { BackHover = 0, TextHover, BackRest, TextRest, BackFocus, TextFocus, kColourSlots };

    explicit COwnerDrawButton(QWidget* parent = nullptr);

    void SetFlat(bool flat);
    bool Flat() const { return m_flat; }
    void SetAlwaysTrack(bool always) { m_alwaysTrack = always; }
    void SetDrawTransparent(bool transparent);
    void SetDrawBorder(bool border);
    void SetDrawFlatFocus(bool flatFocus);
    void SetAlignment(Alignment alignment);
    void SetColour(ColourSlot slot, const QColor& colour);
    QColor Colour(ColourSlot slot) const { return m_colours[slot]; }
    // Back to the system button-face and button-text colours.
    void SetDefaultColours();
    // The image for the hover/pressed state and, optionally, the one for the
    // rest state (empty: the first serves both).
    void SetImages(const QPixmap& hover, const QPixmap& rest = QPixmap());
    // As SetImages, with every pixel of `transparent` left out of the images.
    void SetBitmaps(const QPixmap& hover, const QColor& transparent, const QPixmap& rest = QPixmap());
    void SetTooltipText(const QString& text);
    void SetButtonCursor(const QCursor& cursor);
    // Makes the button a check box (clicks toggle the check value) or a push button.
    void SetCheckBox(bool checkBox);
    bool CheckBox() const { return isCheckable(); }
    void SetCheck(int value);
    int GetCheck() const { return isChecked() ? 1 : 0; }
    // The pointer is over the button (hover state).
    bool MouseOver() const { return m_mouseOver; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The drawing steps; DrawItem runs the others.
    virtual void DrawItem(QPainter& painter);
    virtual void DrawBackground(QPainter& painter, const QRect& area, bool pressed, bool focused);
    virtual void DrawBorder(QPainter& painter, const QRect& area, bool pressed);
    virtual void DrawImage(QPainter& painter, const QRect& area, bool pressed, QRect* textArea);
    virtual void DrawCaption(QPainter& painter, const QRect& area, bool pressed);

    // Pressed as drawn: held down, or a check box with its check value set.
    bool DrawnPressed() const;
    void ClearHover();

private:
    bool m_flat = true;
    bool m_mouseOver = false;
    bool m_alwaysTrack = true;
    bool m_drawTransparent = false;
    bool m_drawBorder = true;
    bool m_drawFlatFocus = false;
    Alignment m_alignment = ImageLeft;
    QColor m_colours[kColourSlots];
    QPixmap m_imageHover;
    QPixmap m_imageRest;
};
