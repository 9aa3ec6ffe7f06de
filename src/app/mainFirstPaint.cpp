// After the first paint: the compatibility-layer value and the window's icon.
#include "mainPlayer.h"

#include "platform/uHive.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>

namespace {

const QString kCompatKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers");

} // namespace

void Tmainform::AfterFirstPaint()
{
    WriteCompatibilityValue();
    // The program's icon is the application's (set by main); a window made without it
    // gets its own here, the icon engine's plugin being loaded off the start-up path.
    if (QGuiApplication::windowIcon().isNull())
        setWindowIcon(QIcon(QStringLiteral(":/app/cinelune.svg")));
    if (OnFirstPainted)
        OnFirstPainted();
}

void Tmainform::WriteCompatibilityValue()
{
    THive hive;
    const THiveKey key = hive.CreateKey(kCompatKey);
    if (key.IsValid())
        hive.SetString(key, QCoreApplication::applicationFilePath(), QStringLiteral("~ GDIDPISCALING DPIUNAWARE"));
}

void Tmainform::RemoveCompatibilityValue()
{
    THive hive;
    const THiveKey key = hive.OpenKey(kCompatKey);
    if (key.IsValid())
        hive.DeleteValue(key, QCoreApplication::applicationFilePath());
}
