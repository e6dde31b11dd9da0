#include "access/CambiaPassword.h"

#include "access/Password.h"
#include "access/PasswordFile.h"
#include "app/Screens.h"
#include "platform/MessageDlg.h"
#include "platform/Text.h"
#include "ui_CambiaPassword.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {
const Qt::WindowFlags NoWindowButtons = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
} // namespace

TfrmCambiaPassword::TfrmCambiaPassword(QWidget *parent)
    : GradientForm(QColor(0x46, 0x82, 0xB4), Qt::white, parent), ui(std::make_unique<Ui::TfrmCambiaPassword>())
{
    ui->setupUi(this);
    setWindowFlags(NoWindowButtons);
    setFixedSize(411, 418);
    setContainer(ui->panContainer);

    for (QLineEdit *edit : {ui->txtPasswordOld, ui->txtPasswordNew, ui->txtConferma}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &TfrmCambiaPassword::txtChange);
    }
    connect(ui->cmdOK, &QPushButton::clicked, this, &TfrmCambiaPassword::cmdOKClick);
    connect(ui->cmdEsci, &QPushButton::clicked, this, &TfrmCambiaPassword::cmdEsciClick);
}

TfrmCambiaPassword::~TfrmCambiaPassword() = default;

void TfrmCambiaPassword::showEvent(QShowEvent *event)
{
    GradientForm::showEvent(event);
    FormShow();
}

void TfrmCambiaPassword::FormShow()
{
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    clearEdits();
    ui->txtPasswordOld->setFocus();
}

void TfrmCambiaPassword::closeEvent(QCloseEvent *event)
{
    // The passwords typed here have no use once the screen is left.
    clearEdits();
    event->accept();
    Screens::Password()->ReturnFromChange();
}

void TfrmCambiaPassword::clearEdits()
{
    ui->txtPasswordOld->clear();
    ui->txtPasswordNew->clear();
    ui->txtConferma->clear();
    ui->lblMemory->clear();
}

QWidget *TfrmCambiaPassword::frameOf(QObject *edit) const
{
    if (edit == ui->txtPasswordOld)
        return ui->effPasswordOld;
    if (edit == ui->txtPasswordNew)
        return ui->effPasswordNew;
    if (edit == ui->txtConferma)
        return ui->effConferma;
    return nullptr;
}

QLineEdit *TfrmCambiaPassword::nextInRing(QObject *edit) const
{
    if (edit == ui->txtPasswordOld)
        return ui->txtPasswordNew;
    if (edit == ui->txtPasswordNew)
        return ui->txtConferma;
    return ui->txtPasswordOld;
}

bool TfrmCambiaPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (QWidget *frame = frameOf(watched)) {
        switch (event->type()) {
        case QEvent::FocusIn:
            frame->show();
            break;
        case QEvent::FocusOut:
            frame->hide();
            break;
        case QEvent::KeyRelease:
            txtChange();
            break;
        case QEvent::KeyPress: {
            // Enter only moves along the ring of the three edits; it never
            // runs the change.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                nextInRing(watched)->setFocus();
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

void TfrmCambiaPassword::txtChange()
{
    ui->cmdOK->setEnabled(!Trim(ui->txtPasswordOld->text()).isEmpty() && !Trim(ui->txtPasswordNew->text()).isEmpty() &&
                          !Trim(ui->txtConferma->text()).isEmpty());
}

void TfrmCambiaPassword::cmdOKClick()
{
    const QString failure = QStringLiteral("Attenzione: si è verificato un errore durante la procedura di modifica "
                                           "della password. Si consiglia di reinstallare il software.");
    bool oldCorrect = false;
    try {
        oldCorrect = CheckAccessPassword(ui->txtPasswordOld->text());
    } catch (const std::exception &) {
        MessageDlg::plain(failure, this);
        return;
    }
    if (!oldCorrect) {
        MessageDlg::plain(QStringLiteral("Attenzione: vecchia password errata."), this);
        ui->txtPasswordOld->clear();
        ui->txtPasswordOld->setFocus();
        return;
    }
    // The confirmation must match exactly, letter case included.
    if (Trim(ui->txtPasswordNew->text()) != Trim(ui->txtConferma->text())) {
        MessageDlg::plain(QStringLiteral("Attenzione: la nuova password non è stata confermata correttamente. "
                                         "E' necessario reinserire entrambi i valori."),
                          this);
        ui->txtPasswordNew->clear();
        ui->txtConferma->clear();
        ui->txtPasswordNew->setFocus();
        return;
    }
    try {
        WriteStoredPassword(ui->txtPasswordNew->text());
    } catch (const std::exception &) {
        MessageDlg::plain(failure, this);
        return;
    }
    MessageDlg::plain(QStringLiteral("Modifica della password completata con successo."), this);
    close();
}

void TfrmCambiaPassword::cmdEsciClick()
{
    close();
}
