#pragma once

#include <QString>

#include <optional>

class QWidget;

// The access-password check of the login and of the editor's reserved
// text: true or false for a typed password, nothing when the stored value
// cannot be read, after telling the user so with the read-error box.
std::optional<bool> CheckTypedPassword(const QString &typed, QWidget *parent);

// The text of that box.
QString PasswordReadErrorMessage();
