/*
 * Sorts a command by its prefix into URL or local path for QDesktopServices, or stores it
 * unaltered while the recorder is on.
 */
#include "platform/OpenURL.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
struct Recorder
{
    bool on = false;
    QStringList commands;
};
Recorder &recorder()
{
    static Recorder r;
    return r;
}
} // namespace

void TMisc::Open(const QString &sCommand)
{
    if (recorder().on) {
        recorder().commands.append(sCommand);
        return;
    }
    // The quotes only delimit one target.
    QString target = sCommand;
    // The length check keeps a lone quote, which both starts and ends the text, from being
    // stripped.
    if (target.size() >= 2 && target.startsWith(u'"') && target.endsWith(u'"'))
        target = target.mid(1, target.size() - 2);
    // The lower-case copy serves only the prefix test; the target keeps its case, which can matter
    // in paths.
    const QString lower = target.toLower();
    const bool isUrl = lower.startsWith(u"http:") || lower.startsWith(u"https:") || lower.startsWith(u"mailto:");
    QDesktopServices::openUrl(isUrl ? QUrl(target) : QUrl::fromLocalFile(target));
}

void TMisc::setStandIn(bool on)
{
    recorder() = Recorder{on, {}};
}

QStringList TMisc::takeRecorded()
{
    return std::exchange(recorder().commands, {});
}
