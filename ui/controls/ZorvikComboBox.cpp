/*
 * Accepts and drops every wheel event, so it never reaches the base class or the parent.
 */
#include "ui/controls/ZorvikComboBox.h"

#include <QWheelEvent>

CZorvikComboBox::CZorvikComboBox(QWidget* parent) : QComboBox(parent) {}

void CZorvikComboBox::wheelEvent(QWheelEvent* event) { event->accept(); }
