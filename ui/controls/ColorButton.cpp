/*
 * Turns the self-drawn button into a borderless swatch by giving every colour slot one colour.
 */
#include "ui/controls/ColorButton.h"

CColorButton::CColorButton(QWidget* parent) : COwnerDrawButton(parent) {}

void CColorButton::SetSwatchColour(const QColor& colour) {
    SetDrawBorder(false);
    for (int slot = 0; slot < kColourSlots; ++slot) SetColour(static_cast<ColourSlot>(slot), colour);
    update();
}
