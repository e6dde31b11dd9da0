// Build step: the desktop icon of the program, from the picture the windows
// carry. Icon themes want square icons, so the picture is centred on a square
// canvas: once as a scalable SVG (the same drawing with a square view box)
// and once as a PNG for each size given.
//
//   ombrivo_app_icon <picture.svg> <output folder> <size>...
//
// writes <output folder>/ombrivo.svg and <output folder>/<size>/ombrivo.png.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "ombrivo_app_icon: %s\n", qPrintable(message));
    return EXIT_FAILURE;
}

// The root element with its size and view box made square, the drawing
// centred in it.
QByteArray squared(const QByteArray &svg, const QRectF &box)
{
    const qreal side = qMax(box.width(), box.height());
    const QRectF square(box.x() - (side - box.width()) / 2, box.y() - (side - box.height()) / 2, side, side);
    const QRegularExpression root(QStringLiteral("<svg\\b[^>]*>"));
    const QString text = QString::fromUtf8(svg);
    const QRegularExpressionMatch match = root.match(text);
    if (!match.hasMatch())
        return {};
    QString tag = match.captured();
    const auto setAttribute = [&tag](const QString &name, const QString &value) {
        const QRegularExpression attribute(QStringLiteral("\\s%1=\"[^\"]*\"").arg(name));
        const QString replacement = QStringLiteral(" %1=\"%2\"").arg(name, value);
        if (tag.contains(attribute))
            tag.replace(attribute, replacement);
        else
            tag.insert(4, replacement);
    };
    const QString number = QString::number(side, 'g', 10);
    setAttribute(QStringLiteral("width"), number);
    setAttribute(QStringLiteral("height"), number);
    setAttribute(QStringLiteral("viewBox"),
                 QStringLiteral("%1 %2 %3 %3")
                     .arg(QString::number(square.x(), 'g', 10), QString::number(square.y(), 'g', 10), number));
    return (text.left(match.capturedStart()) + tag + text.mid(match.capturedEnd())).toUtf8();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return fail(QStringLiteral("uso: ombrivo_app_icon <immagine.svg> <cartella> <lato>..."));

    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly))
        return fail(args[1] + QStringLiteral(": ") + source.errorString());
    const QByteArray original = source.readAll();
    QSvgRenderer originalRenderer(original);
    if (!originalRenderer.isValid())
        return fail(args[1] + QStringLiteral(": SVG non valido"));

    const QByteArray svg = squared(original, originalRenderer.viewBoxF());
    QSvgRenderer renderer(svg);
    if (svg.isEmpty() || !renderer.isValid() || renderer.viewBoxF().width() != renderer.viewBoxF().height())
        return fail(args[1] + QStringLiteral(": impossibile renderlo quadrato"));

    const QDir out(args[2]);
    if (!out.mkpath(QStringLiteral(".")) || !write(out.filePath(QStringLiteral("ombrivo.svg")), svg))
        return fail(QStringLiteral("impossibile scrivere ") + out.filePath(QStringLiteral("ombrivo.svg")));

    for (const QString &sideText : args.mid(3)) {
        bool ok = false;
        const int side = sideText.toInt(&ok);
        if (!ok || side <= 0 || side > 1024)
            return fail(QStringLiteral("lato non valido: ") + sideText);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString path = out.filePath(sideText + QStringLiteral("/ombrivo.png"));
        if (!out.mkpath(sideText) || !image.save(path, "PNG"))
            return fail(QStringLiteral("impossibile scrivere ") + path);
    }
    return EXIT_SUCCESS;
}
