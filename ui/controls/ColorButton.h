// A self-drawn button used as a colour swatch.
#pragma once

#include "ui/controls/OwnerDrawButton.h"

class CColorButton : public COwnerDrawButton {
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);

    // Shows `colour`: no border, all six colours set to it.
    void SetSwatchColour(const QColor& colour);
    QColor SwatchColour() const { return Colour(BackRest); }
};
