#pragma once

#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmCreaArchivio;
}

// Creates a new, empty diary: an empty archive file named after the diary in
// the program folder, and its key file when the user asks for its reserved
// texts to be encrypted. Whatever way it closes, the hub comes back.
class TfrmCreaArchivio : public GradientForm
{
    Q_OBJECT

public:
    explicit TfrmCreaArchivio(QWidget *parent = nullptr);
    ~TfrmCreaArchivio() override;

    // The characters that typing into the name field never lets in.
    static bool IsFilteredCharacter(QChar c);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow() override;
    void btnApplicaClick();
    void chkCifraClick(bool checked);
    void CreaDiario();

    std::unique_ptr<Ui::TfrmCreaArchivio> ui;
};
