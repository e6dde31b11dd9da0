#include "widgets/FormFonts.h"

#include <QFont>
#include <QVariant>
#include <QWidget>

void ApplyFontPixelSizes(QWidget *form)
{
    // Parents come before their children, so a control without a size of
    // its own inherits its parent's pixels.
    QList<QWidget *> widgets = form->findChildren<QWidget *>();
    widgets.prepend(form);
    for (QWidget *widget : widgets) {
        bool isNumber = false;
        const int pixels = widget->property("pixelSize").toInt(&isNumber);
        if (!isNumber || pixels <= 0)
            continue;
        QFont font = widget->font();
        font.setPixelSize(pixels);
        widget->setFont(font);
    }
}
