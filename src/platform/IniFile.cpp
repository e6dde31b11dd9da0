#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/IoError.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

// Header-only use, without the ICU converter: values are handled as bytes.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <string>

class CSimpleIniA_Holder
{
public:
    CSimpleIniA_Holder() { ini.SetSpaces(false); } // key=value, as Windows writes it
    CSimpleIniA ini{false, false, false};
};

namespace {
QString decode(const char *value)
{
    const QByteArrayView bytes(value);
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = toUtf16(bytes);
    if (toUtf16.hasError())
        return CodePage::fromCp1252(bytes);
    return text;
}
} // namespace

IniFile::IniFile() : d(std::make_unique<CSimpleIniA_Holder>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile &&) noexcept = default;
IniFile &IniFile::operator=(IniFile &&) noexcept = default;

IniFile IniFile::load(const QString &path)
{
    IniFile file;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray data = f.readAll();
        if (file.d->ini.LoadData(data.constData(), size_t(data.size())) < 0)
            file.d->ini.Reset();
    }
    return file;
}

QString IniFile::value(const QString &section, const QString &key) const
{
    const char *v = d->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    return v ? decode(v) : QString();
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    d->ini.SetValue(section.toUtf8().constData(), key.toUtf8().constData(), value.toUtf8().constData());
}

void IniFile::save(const QString &path) const
{
    std::string data;
    if (d->ini.Save(data, false) < 0)
        throw IoError(QStringLiteral("Impossibile preparare il file %1.").arg(path));
    QSaveFile f(path);
    // The explicit flush matters: a buffered write that fails late (a full
    // disk) is not always reported by commit(), which would then replace the
    // file with a cut-short one.
    if (!f.open(QIODevice::WriteOnly) || f.write(data.data(), qint64(data.size())) != qint64(data.size()) ||
        !f.flush() || !f.commit())
        throw IoError(QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, f.errorString()));
}
