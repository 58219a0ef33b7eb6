/*
 * Paints a QPushButton entirely by hand. paintEvent hands control to the virtual DrawItem, which
 * fills the background, draws the bevel, places the image (trimming the caption area) and draws
 * the caption and focus frame. The hover flag m_mouseOver is set only by mouse moves on flat
 * buttons. It is cleared on leave, focus loss, window deactivation and disabling. Every setter
 * calls update, so a change is drawn on the next paint.
 */
#include "ui/controls/OwnerDrawButton.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// Pixels between the image and the edge of the area.
constexpr int kImageMargin = 3;
// Pixels the focus frame sits inside the widget's edges.
constexpr int kFocusInset = 3;

}  // namespace

COwnerDrawButton::COwnerDrawButton(QWidget* parent) : QPushButton(parent) {
    // Without tracking, move events arrive only while a button is held, and hover would never be
    // seen.
    setMouseTracking(true);
    SetDefaultColours();
}

void COwnerDrawButton::SetFlat(bool flat) {
    m_flat = flat;
    update();
}

void COwnerDrawButton::SetDrawTransparent(bool transparent) {
    m_drawTransparent = transparent;
    update();
}

void COwnerDrawButton::SetDrawBorder(bool border) {
    m_drawBorder = border;
    update();
}

void COwnerDrawButton::SetDrawFlatFocus(bool flatFocus) {
    m_drawFlatFocus = flatFocus;
    update();
}

void COwnerDrawButton::SetAlignment(Alignment alignment) {
    m_alignment = alignment;
    update();
}

void COwnerDrawButton::SetColour(ColourSlot slot, const QColor& colour) {
    m_colours[slot] = colour;
    update();
}

void COwnerDrawButton::SetDefaultColours() {
    const QPalette system = QApplication::palette(this);
    // The two loops cover all six slots, so this replaces any colour set earlier through
    // SetColour.
    for (ColourSlot back : {BackHover, BackRest, BackFocus}) m_colours[back] = system.color(QPalette::Button);
    for (ColourSlot text : {TextHover, TextRest, TextFocus}) m_colours[text] = system.color(QPalette::ButtonText);
    update();
}

void COwnerDrawButton::SetImages(const QPixmap& hover, const QPixmap& rest) {
    m_imageHover = hover;
    m_imageRest = rest;
    update();
}

void COwnerDrawButton::SetBitmaps(const QPixmap& hover, const QColor& transparent, const QPixmap& rest) {
    auto masked = [&transparent](QPixmap image) {
        // MaskInColor makes every pixel of that colour transparent; a null image is passed on
        // unchanged.
        if (!image.isNull()) image.setMask(image.createMaskFromColor(transparent, Qt::MaskInColor));
        return image;
    };
    SetImages(masked(hover), masked(rest));
}

void COwnerDrawButton::SetTooltipText(const QString& text) { setToolTip(text); }

void COwnerDrawButton::SetButtonCursor(const QCursor& cursor) { setCursor(cursor); }

void COwnerDrawButton::SetCheckBox(bool checkBox) {
    setCheckable(checkBox);
    update();
}

void COwnerDrawButton::SetCheck(int value) {
    setChecked(value != 0);
    update();
}

bool COwnerDrawButton::DrawnPressed() const { return isDown() || (isCheckable() && isChecked()); }

void COwnerDrawButton::ClearHover() {
    m_mouseOver = false;
    update();
}

void COwnerDrawButton::mouseMoveEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    const bool held = event->buttons() != Qt::NoButton;
    // Only flat buttons track hover. A move with a button held and the pointer outside is skipped,
    // so the hover state stays as it was while dragging off.
    if (m_flat && !(held && !inside)) {
        // With m_alwaysTrack cleared, a pointer over a button in an inactive window clears the
        // hover instead of setting it.
        const bool tracked = m_alwaysTrack || (window() && window()->isActiveWindow());
        if (inside && tracked) {
            if (!m_mouseOver) {
                m_mouseOver = true;
                update();
            }
        } else if (m_mouseOver) {
            ClearHover();
        }
    }
    // The base class still gets the move, so press and release behaviour is unchanged.
    QPushButton::mouseMoveEvent(event);
}

// A double click is handled as a second press, so no press is lost.
void COwnerDrawButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void COwnerDrawButton::leaveEvent(QEvent* event) {
    ClearHover();
    QPushButton::leaveEvent(event);
}

void COwnerDrawButton::focusOutEvent(QFocusEvent* event) {
    ClearHover();
    QPushButton::focusOutEvent(event);
}

void COwnerDrawButton::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::ActivationChange:
        // Hover is dropped when the window loses activation.
        if (!isActiveWindow()) ClearHover();
        break;
    case QEvent::EnabledChange:
        if (!isEnabled()) {
            // A disabled button hands its focus on, so focus does not stay on a control that
            // cannot be used.
            if (hasFocus()) focusNextChild();
            ClearHover();
        }
        break;
    case QEvent::ApplicationPaletteChange:
        // Re-reads the system colours, which overwrites all six slots.
        SetDefaultColours();
        break;
    default:
        break;
    }
    // The base handler runs for every change type.
    QPushButton::changeEvent(event);
}

void COwnerDrawButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // All drawing goes through the virtual DrawItem, so a subclass can replace the whole picture.
    DrawItem(painter);
}

void COwnerDrawButton::DrawItem(QPainter& painter) {
    const bool pressed = DrawnPressed();
    const bool focused = hasFocus();
    QRect area = rect();
    // A non-flat button that is focused or the default gets a 1-pixel black outline, and the
    // drawing area shrinks by one on each side; an 80×24 button then draws in 78×22 from (1,1).
    if (!m_flat && (focused || isDefault())) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // A stroked rectangle covers its size plus the pen width, so shrinking by one keeps the
        // outline inside the widget.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        area.adjust(1, 1, -1, -1);
    }
    DrawBackground(painter, area, pressed, focused);
    DrawBorder(painter, area, pressed);
    // Starts as the whole area; DrawImage trims off the side the image takes.
    QRect textArea = area;
    DrawImage(painter, area, pressed, &textArea);
    DrawCaption(painter, textArea, pressed);
    // Non-flat buttons always show focus, and flat ones only with m_drawFlatFocus. The frame is
    // inset from the full widget, not from the shrunken area.
    if (focused && (!m_flat || m_drawFlatFocus)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void COwnerDrawButton::DrawBackground(QPainter& painter, const QRect& area, bool pressed, bool focused) {
    // Transparent: the parent's background stays under the button.
    if (m_drawTransparent) return;
    // Hover or pressed wins over focus, and focus wins over rest.
    const QColor back = (m_mouseOver || pressed) ? m_colours[BackHover]
                        : focused                ? m_colours[BackFocus]
                                                 : m_colours[BackRest];
    painter.fillRect(area, back);
}

void COwnerDrawButton::DrawBorder(QPainter& painter, const QRect& area, bool pressed) {
    const QPalette& pal = palette();
    const QRect r = area.adjusted(0, 0, -1, -1);
    // Top and left edges in one colour, bottom and right in the other, inset pixels inside r;
    // light over dark looks raised, dark over light looks sunken.
    auto frame = [&painter, &r](const QColor& topLeft, const QColor& bottomRight, int inset) {
        const QRect f = r.adjusted(inset, inset, -inset, -inset);
        painter.setPen(topLeft);
        painter.drawLine(f.topLeft(), f.topRight());
        painter.drawLine(f.topLeft(), f.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(f.bottomLeft(), f.bottomRight());
        painter.drawLine(f.topRight(), f.bottomRight());
    };
    // A flat button has no frame at rest. It looks sunken when pressed and raised when hovered,
    // and shows nothing when m_drawBorder is off.
    if (m_flat) {
        if (!m_drawBorder) return;
        if (pressed) frame(pal.color(QPalette::Dark), pal.color(QPalette::Light), 0);
        else if (m_mouseOver) frame(pal.color(QPalette::Light), pal.color(QPalette::Dark), 0);
        return;
    }
    // A pressed non-flat button gets a single dark outline in place of the bevel.
    if (pressed) {
        painter.setPen(pal.color(QPalette::Dark));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        return;
    }
    // At rest, a non-flat button gets a two-line raised bevel.
    frame(pal.color(QPalette::Light), pal.color(QPalette::Shadow), 0);
    frame(pal.color(QPalette::Midlight), pal.color(QPalette::Dark), 1);
}

void COwnerDrawButton::DrawImage(QPainter& painter, const QRect& area, bool pressed, QRect* textArea) {
    // The rest image is used only if one is set. A check box uses it while not pressed; a push
    // button uses it while neither pressed nor hovered. Otherwise the hover image is shown, so a
    // lone hover image serves every state.
    const bool useRest = !m_imageRest.isNull() && (isCheckable() ? !pressed : !(pressed || m_mouseOver));
    QPixmap image = useRest ? m_imageRest : m_imageHover;
    if (image.isNull()) return;
    // Logical size, so a high-DPI pixmap is placed by its on-screen size.
    const QSize size = image.deviceIndependentSize().toSize();
    const bool hasText = !text().isEmpty();
    QPoint at;
    switch (m_alignment) {
    case ImageAbove:
        // Centred across and a margin below the top; the caption then starts under the image.
        at = QPoint(area.left() + (area.width() - size.width()) / 2, area.top() + kImageMargin);
        textArea->setTop(at.y() + size.height());
        break;
    case ImageRight:
        // A margin from the right edge and centred vertically; the caption ends at the image's
        // left edge.
        at = QPoint(area.right() - kImageMargin - size.width(), area.top() + (area.height() - size.height()) / 2);
        textArea->setRight(at.x());
        break;
    case ImageLeft:
    default:
        // Without a caption the image is centred: in a 100-pixel area a 32-pixel image sits at x =
        // left + 34.
        at = QPoint(hasText ? area.left() + kImageMargin : area.left() + (area.width() - size.width()) / 2,
                    area.top() + (area.height() - size.height()) / 2);
        if (hasText) textArea->setLeft(at.x() + size.width());
        break;
    }
    // A held push button shifts its image by one pixel to look pressed; a check box does not move.
    if (pressed && !isCheckable()) at += QPoint(1, 1);
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        // The style's greyed form of the image stands in while disabled.
        image = style()->generatedIconPixmap(QIcon::Disabled, image, &option);
    }
    painter.drawPixmap(at, image);
}

void COwnerDrawButton::DrawCaption(QPainter& painter, const QRect& area, bool pressed) {
    if (text().isEmpty()) return;
    QRect r = area;
    // The same one-pixel shift as the image, so caption and image move together.
    if (pressed && !isCheckable()) r.translate(1, 1);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    painter.setFont(font());
    // Disabled text is embossed: a light copy one pixel down-right, then the dark text over it.
    if (!isEnabled()) {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(r.translated(1, 1), flags, text());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(r, flags, text());
        return;
    }
    // Only the hover and rest text colours are used here.
    painter.setPen((m_mouseOver || pressed) ? m_colours[TextHover] : m_colours[TextRest]);
    painter.drawText(r, flags, text());
}
