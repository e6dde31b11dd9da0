#include "Notices.h"

namespace {

// Passes: a file's own helper is a free function.
QString Quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

namespace Notices {

QString forgottenWord()
{
    return Quoted(QStringLiteral("password"));
}

} // namespace Notices

// Caught: defined by its qualified name, outside the braces.
QString Notices::InitialRefusal()
{
    return QString();
}
