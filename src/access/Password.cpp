#include "access/Password.h"

#include "access/CambiaPassword.h"
#include "access/PasswordFile.h"
#include "app/Avvio.h"
#include "app/Screens.h"
#include "platform/MessageDlg.h"
#include "platform/Text.h"
#include "ui_Password.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {
const Qt::WindowFlags NoWindowButtons = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}
} // namespace

TfrmPassword::TfrmPassword(QWidget *parent)
    : GradientForm(QColor(0x46, 0x82, 0xB4), Qt::white, parent), ui(std::make_unique<Ui::TfrmPassword>())
{
    ui->setupUi(this);
    setWindowFlags(NoWindowButtons);
    setFixedSize(388, 405);
    setContainer(ui->panContainer);

    ui->txtPassword->installEventFilter(this);
    connect(ui->txtPassword, &QLineEdit::textChanged, this, &TfrmPassword::txtPasswordChange);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TfrmPassword::cmdOKClick);
    connect(ui->cmdEsci, &QPushButton::clicked, this, &TfrmPassword::cmdEsciClick);
    connect(ui->btnCambiaPassword, &QPushButton::clicked, this, &TfrmPassword::btnCambiaPasswordClick);
}

TfrmPassword::~TfrmPassword() = default;

void TfrmPassword::ReturnFromChange()
{
    ui->txtPassword->clear();
    ui->lblMemory->clear();
    Screens::Show(this);
    ui->txtPassword->setFocus();
}

void TfrmPassword::showEvent(QShowEvent *event)
{
    GradientForm::showEvent(event);
    FormShow();
}

void TfrmPassword::FormShow()
{
    centreOnScreen(this);
    ui->txtPassword->setFocus();
}

void TfrmPassword::closeEvent(QCloseEvent *event)
{
    if (m_closing)
        event->accept();
    else
        event->ignore();
}

bool TfrmPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->txtPassword) {
        switch (event->type()) {
        case QEvent::FocusIn:
            ui->effPassword->show();
            break;
        case QEvent::FocusOut:
            ui->effPassword->hide();
            break;
        case QEvent::KeyRelease:
            txtPasswordChange();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (!Trim(ui->txtPassword->text()).isEmpty())
                    cmdOKClick();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return GradientForm::eventFilter(watched, event);
}

void TfrmPassword::txtPasswordChange()
{
    ui->cmdOK->setEnabled(!Trim(ui->txtPassword->text()).isEmpty());
}

void TfrmPassword::cmdOKClick()
{
    // The password is checked against a hash read afresh from the password
    // file; neither the typed text nor the stored value passes through
    // lblMemory.
    bool correct = false;
    try {
        correct = CheckAccessPassword(ui->txtPassword->text());
    } catch (const std::exception &) {
        MessageDlg::plain(QStringLiteral("Attenzione: si è verificato un errore durante la procedura di lettura "
                                         "della password. Si consiglia di reinstallare il software."),
                          this);
        return;
    }
    if (correct) {
        // The login is never shown again in this run: nothing should keep
        // the password once it has done its work.
        ui->txtPassword->clear();
        Screens::HandOver(this, Screens::Avvio());
        return;
    }
    MessageDlg::plain(QStringLiteral("Attenzione: password errata."), this);
    ui->txtPassword->clear();
    ui->txtPassword->setFocus();
}

void TfrmPassword::cmdEsciClick()
{
    m_closing = true;
    close();
    Screens::EndProgram();
}

void TfrmPassword::btnCambiaPasswordClick()
{
    Screens::HandOver(this, Screens::CambiaPassword());
}
