#pragma once

#include <QWidget>

// The login screen, the program's main window.
class TfrmPassword : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmPassword(QWidget *parent = nullptr);
};
