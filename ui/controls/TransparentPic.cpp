/*
 * Keeps a picture path and, on every paint, reads that file and stretches it over the whole
 * control.
 */
#include "ui/controls/TransparentPic.h"

#include <QImage>
#include <QPainter>

CTransparentPic::CTransparentPic(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

void CTransparentPic::SetImage(const QString& path) {
    if (path == m_path) return;
    m_path = path;
    update();
}

void CTransparentPic::paintEvent(QPaintEvent*) {
    const QImage picture(m_path);
    // A missing or unreadable file paints nothing, so the parent shows through.
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.drawImage(rect(), picture);
}
