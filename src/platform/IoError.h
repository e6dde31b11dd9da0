#pragma once

#include <QString>
#include <stdexcept>

// A failure while reading or writing a file. The description is Italian and
// is what the general error report shows when no command catches it.
class IoError : public std::runtime_error
{
public:
    explicit IoError(const QString &description)
        : std::runtime_error(description.toStdString()), m_description(description)
    {
    }
    const QString &description() const { return m_description; }

private:
    QString m_description;
};
