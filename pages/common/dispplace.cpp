#include "pages/common/dispplace.h"

#include <QByteArray>
#include <QFile>

#include "platform/paths.h"
#include "platform/savefile.h"

namespace dispplace {

QString FilePath()
{
    return platform::DataFile(QString::fromLatin1(kFileName));
}

int Places()
{
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return kDefaultPlaces;
    // The file holds a digit or two; leading blanks and what follows the digits are ignored.
    const QByteArray head = file.read(16).trimmed();
    qsizetype digits = 0;
    while (digits < head.size() && head[digits] >= '0' && head[digits] <= '9')
        ++digits;
    bool ok = false;
    const int value = head.left(digits).toInt(&ok);  // too many digits: not ok
    return ok && value <= kMaxPlaces ? value : kDefaultPlaces;
}

bool Write(int value, QString *error)
{
    const QString path = FilePath();
    return platform::SaveWhole(path, QByteArray::number(value), error);
}

} // namespace dispplace
