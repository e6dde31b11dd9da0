#pragma once

class QWidget;

// The forms give their font sizes in pixels (1/96 inch), as the screens
// were designed: a control's font property names the family and the style,
// and the dynamic property "pixelSize" beside it gives the size. uic knows
// only point sizes, and 14 points are drawn 18.7 pixels tall on a 96-dpi
// screen, a third larger than designed. Call once, right after setupUi.
void ApplyFontPixelSizes(QWidget *form);
