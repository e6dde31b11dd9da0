#include "access/SessionPassword.h"

#include "access/PasswordFile.h"

#include <sodium.h>

#include <cstring>
#include <new>

namespace SessionPassword {

namespace {

struct Kept
{
    char *bytes = nullptr;
    size_t size = 0;
};

Kept &kept()
{
    static Kept k;
    return k;
}

} // namespace

void set(const QString &typed)
{
    clear();
    if (sodium_init() < 0)
        throw std::bad_alloc();
    QByteArray form = PasswordComparisonForm(typed).toUtf8();
    Kept &k = kept();
    k.bytes = static_cast<char *>(sodium_malloc(size_t(form.size()) + 1));
    if (!k.bytes)
        throw std::bad_alloc();
    std::memcpy(k.bytes, form.constData(), size_t(form.size()));
    k.size = size_t(form.size());
    sodium_memzero(form.data(), size_t(form.size()));
}

void clear()
{
    Kept &k = kept();
    sodium_free(k.bytes); // wipes before it frees
    k = {};
}

bool isSet()
{
    return kept().bytes != nullptr;
}

QString comparisonForm()
{
    const Kept &k = kept();
    return k.bytes ? QString::fromUtf8(k.bytes, qsizetype(k.size)) : QString();
}

} // namespace SessionPassword
