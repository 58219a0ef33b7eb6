/*
 * Draws one frame of a horizontal picture strip taken from the shared image cache. The frame
 * follows the button's state: disabled, hovered, or hovered and held. A move updates whether the
 * pointer is inside and repaints, so the frame changes as the pointer crosses the button.
 */
#include "ui/controls/ReplayBtn.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/controls/ImageCache.h"

CReplayBtn::CReplayBtn(QWidget* parent) : CMyButton(parent) {}

void CReplayBtn::SetImageFile(const std::string& name, bool repaint) {
    m_imageFile = name;
    // The cached pointer stays valid until the cache is destroyed.
    m_picture = CImageCache::Instance().GetBitmap(name);
    if (repaint) update();
}

int CReplayBtn::FrameFor(bool enabled, bool pointerOver, bool pressed) {
    if (!enabled) return 4;
    if (pointerOver) return pressed ? 3 : 1;
    return 0;
}

int CReplayBtn::CurrentFrame() const {
    // Dragged off while held, the button is neither pressed nor hovered.
    return FrameFor(isEnabled(), MouseOver() && m_pointerInside, isDown());
}

void CReplayBtn::mouseMoveEvent(QMouseEvent* event) {
    // Tracked here because the base keeps its hover flag while the pointer is dragged out with a
    // button held.
    m_pointerInside = rect().contains(event->position().toPoint());
    CMyButton::mouseMoveEvent(event);
    update();
}

void CReplayBtn::DrawItem(QPainter& painter) {
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (!m_picture || m_picture->isNull()) return;
    const int frameWidth = FrameWidth(m_picture->width());
    // For the hovered and held frame 3, the source starts at 3 × frameWidth.
    const QRect source(CurrentFrame() * frameWidth, 0, frameWidth, m_picture->height());
    // The frame is scaled into a square the button's height, at its left edge.
    painter.drawImage(QRect(0, 0, height(), height()), *m_picture, source);
}
