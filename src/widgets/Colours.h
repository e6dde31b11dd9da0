#pragma once

#include <QColor>

// The colours the forms share: the tops of their background gradients, which
// end in GradientEnd (white), and the focus highlight of the edits. Two
// windows keep colours of their own, set where they are made: the credits run
// from white down to dark brown, and the export window is one flat grey.
namespace Colours {
inline const QColor HubTop{0x67, 0x92, 0xB7};
inline const QColor WorkTop{0x42, 0x7A, 0xA8};   // create, open, editor
inline const QColor SteelBlue{0x46, 0x82, 0xB4}; // login, change of password, and every dialog
inline const QColor GradientEnd = Qt::white;

// The editor's one-line fields: yellow with the focus, alice blue without,
// framed in sky blue.
inline const QColor FocusFill{0xFF, 0xFF, 0x00};
inline const QColor RestFill{0xF0, 0xF8, 0xFF};
inline const QColor FieldFrame{0x87, 0xCE, 0xEB};
} // namespace Colours
