#pragma once

// Drives the page editor as the open-diary screen does: the six long-lived
// screens exist, the editor is shown for one archive in a fresh program
// folder, and every seam answers for the world.

#include "support/GuiTest.h"

#include "app/Avvio.h"
#include "app/Screens.h"
#include "editor/Diario.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace fixtures {

inline const QString AccessMessage = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi "
    "di scrittura nella cartella di installazione del programma.");
inline const QString EmptyArchive = QStringLiteral("L'archivio non contiene nessuna scheda.");

class EditorFixture
{
public:
    EditorFixture() { Screens::createAll(); }
    ~EditorFixture() { Screens::destroyAll(); }

    TfrmDiario *editor() const { return Screens::diario(); }

    template <typename T = QWidget> T *find(const char *name) const { return fixtures::find<T>(editor(), name); }
    QLineEdit *edit(const char *name) const { return find<QLineEdit>(name); }
    QString text(const char *name) const { return edit(name)->text(); }
    QString label(const char *name) const { return find<QLabel>(name)->text(); }
    void click(const char *name) const { fixtures::click(editor(), name); }

    // An archive named Viaggi in the program folder, shown in the editor.
    QString open(const QByteArray &archiveBytes, const QString &name = QStringLiteral("Viaggi"))
    {
        const QString path = seams.folder.file(name + QStringLiteral(".dia"));
        writeFile(path, archiveBytes);
        show(path, name);
        return path;
    }
    void show(const QString &path, const QString &name = QStringLiteral("Viaggi"))
    {
        editor()->ShowDiary(path, name);
        Screens::show(editor());
        editor()->activateWindow();
        QApplication::setActiveWindow(editor());
    }

    GuiSeams seams;
};

inline QByteArray threePages()
{
    return numberedPage(1) + numberedPage(2, QByteArrayLiteral("S\xEC")) + numberedPage(3);
}

} // namespace fixtures
