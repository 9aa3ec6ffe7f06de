#pragma once
// The cinelune program's command line as --help and its manual page show it: one table,
// so the two never disagree.
#include <QList>
#include <QString>

struct TCommandLineOption {
    QString Syntax;  // "/NOM=VALEUR", "--new-window"
    QString Text;    // what it does, one sentence
};

QString CommandLineSynopsis();        // "cinelune [ARGUMENT]..."
QString CommandLineSummary();         // one line on what the program is
QString CommandLineIntroduction();    // the sentence before the switches
const QList<TCommandLineOption>& CommandLineSwitches();  // arguments naming actions, files
const QList<TCommandLineOption>& CommandLineOptions();   // the program's own options
QString CommandLineUsage();           // the whole --help text
