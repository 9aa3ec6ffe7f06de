/*
 * Builds a Pascal program from each DiffCase, compiles and runs it with fpc, then runs the same
 * text through runPascal and compares the two outputs as joined lines. diffProgram wraps a case's
 * declarations and body around the shim. runFpc turns a list of programs into FpcResults at the
 * same indices, and expectSameAsFpc calls both and checks each case. Every fpc run finishes before
 * our engine runs any case, and a case with no fpc output stops the whole comparison.
 */
#pragma once
// Runs one program through our engine and through Free Pascal in Delphi Unicode mode
// (strings are UTF-16 in both) and gives both outputs, line by line. The program is
// written once: what only Free Pascal needs (its code page, its wide-string manager,
// the dialect's routines it lacks) sits in {$IFDEF FPC} blocks our engine skips.
#include "PascalRun.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// decls go between the shim and begin, so they can use the shim's types; body goes between begin
// and end.
struct DiffCase {
    const char* name;
    const char* decls; // declarations before the main block (may be empty)
    const char* body;  // statements of the main block
};

// Routines of the script dialect that Free Pascal does not have, defined as the
// dialect documents them so that one program serves both.
inline const char* fpcDialectShim()
{
    // The shim's exceptions carry a kind and a text, and ExceptionType and ExceptionParam read
    // these back from ExceptObject. A division by zero maps to ErDivideByZero and any other
    // exception to erException. ExceptionToString puts Param in place of %s, so erCannotImport
    // with 'Foo' gives 'Cannot Import Foo', and PadZ('7', 3) gives '007'.
    return R"({$IFDEF FPC}
type
  TIFException = (ErNoError, erCannotImport, erInvalidType, ErInternalError,
    erInvalidHeader, erInvalidOpcode, erInvalidOpcodeParameter, erNoMainProc,
    erOutOfGlobalVarsRange, erOutOfProcRange, ErOutOfRange, erOutOfStackRange,
    ErTypeMismatch, erUnexpectedEof, erVersionError, ErDivideByZero, ErMathError,
    erCouldNotCallProc, erOutofRecordRange, erOutOfMemory, erException,
    erNullPointerException, erNullVariantError, erInterfaceNotSupported,
    erCustomError);
  NativeString = UnicodeString;
  AnyString = UnicodeString;
  TVariantArray = array of Variant;
  EDialectError = class(Exception)
  public
    Kind: TIFException;
    Param: string;
  end;
var
  LastKind: TIFException = ErNoError;
  LastParam: string = '';

procedure RaiseException(Ex: TIFException; const Param: string);
var E: EDialectError;
begin
  E := EDialectError.Create(Param);
  E.Kind := Ex;
  E.Param := Param;
  raise E;
end;
function ExceptionType: TIFException;
begin
  if ExceptObject is EDialectError then
    Result := EDialectError(ExceptObject).Kind
  else if ExceptObject is EDivByZero then
    Result := ErDivideByZero
  else if ExceptObject = nil then
    Result := ErNoError
  else
    Result := erException;
end;
function ExceptionParam: string;
begin
  if ExceptObject is EDialectError then
    Result := EDialectError(ExceptObject).Param
  else if ExceptObject is Exception then
    Result := Exception(ExceptObject).Message
  else
    Result := '';
end;
function GetExceptionMessage: string;
begin
  Result := Exception(ExceptObject).Message;
end;
function ExceptionToString(Er: TIFException; const Param: string): string;
const
  Texts: array[TIFException] of string = ('No Error', 'Cannot Import %s', 'Invalid Type',
    'Internal error', 'Invalid Header', 'Invalid Opcode', 'Invalid Opcode Parameter',
    'no Main Proc', 'Out of Global Vars range', 'Out of Proc Range', 'Out Of Range',
    'Out Of Stack Range', 'Type Mismatch', 'Unexpected End Of File', 'Version error',
    'divide by Zero', 'Math error', 'Could not call proc', 'Out of Record Fields Range',
    'Out Of Memory', 'Exception: %s', 'Null Pointer Exception', 'Null variant error',
    'Interface not supported', '%s');
begin
  Result := StringReplace(Texts[Er], '%s', Param, []);
end;
procedure RaiseLastException;
begin
  if ExceptObject <> nil then
    raise TObject(AcquireExceptionObject);
end;
function PadL(const S: string; I: Longint): string;
begin
  Result := StringOfChar(' ', I - Length(S)) + S;
end;
function PadR(const S: string; I: Longint): string;
begin
  Result := S + StringOfChar(' ', I - Length(S));
end;
function PadZ(const S: string; I: Longint): string;
begin
  Result := StringOfChar('0', I - Length(S)) + S;
end;
function Replicate(C: Char; I: Longint): string;
begin
  Result := StringOfChar(C, I);
end;
function StrGet(var S: string; I: Integer): Char;
begin
  Result := S[I];
end;
function StrGet2(S: string; I: Integer): Char;
begin
  Result := S[I];
end;
procedure StrSet(C: Char; I: Integer; var S: string);
begin
  S[I] := C;
end;
function WStrGet(var S: WideString; I: Integer): WideChar;
begin
  Result := S[I];
end;
procedure WStrSet(C: WideChar; I: Integer; var S: WideString);
begin
  S[I] := C;
end;
function Int64ToStr(I: Int64): string;
begin
  Result := IntToStr(I);
end;
function UInt64ToStr(I: QWord): string;
begin
  Result := IntToStr(I);
end;
{$ENDIF}
)";
}

inline QString diffProgram(const DiffCase& c)
{
    // The parts follow in this order: program header and uses clause, shim, the case's
    // declarations, then the main block.
    return QStringLiteral("program diffcase;\n{$IFDEF FPC}{$codepage utf8}{$ENDIF}\n"
                          "uses {$IFDEF FPC}cwstring,{$ENDIF} SysUtils{$IFDEF FPC}, Variants{$ENDIF};\n")
        + QString::fromUtf8(fpcDialectShim()) + QString::fromUtf8(c.decls) + QStringLiteral("\nbegin\n")
        + QString::fromUtf8(c.body) + QStringLiteral("\nend.\n");
}

struct FpcResult {
    // True only when fpc compiled the program and it was then run.
    bool ok = false;
    QString problem; // why there is no output
    // The program's standard output split into lines; the list is empty when it printed nothing.
    QStringList out;
};

// Compiles the programs with fpc (two at a time) and runs each under the C locale's
// number format (C.UTF-8, so that non-ASCII text prints as UTF-8).
inline std::vector<FpcResult> runFpc(const std::vector<QString>& programs)
{
    std::vector<FpcResult> results(programs.size());
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    // Without fpc, each result carries the reason and stays not ok, which fails the first case in
    // expectSameAsFpc.
    if (fpc.isEmpty()) {
        for (FpcResult& r : results)
            r.problem = QStringLiteral("fpc not found (scripts/setup installs it)");
        return results;
    }
    // Holds every program's folder and is removed when runFpc returns, after all runs are done.
    QTemporaryDir dir;
    auto compile = [&](size_t k) {
        // Each program gets its own numbered folder, and -FE puts the executable p next to its
        // source.
        const QString folder = dir.filePath(QString::number(k));
        QDir().mkpath(folder);
        QFile f(folder + "/p.pas");
        f.open(QIODevice::WriteOnly);
        f.write(programs[k].toUtf8());
        f.close();
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(fpc, {QStringLiteral("-Mdelphiunicode"), QStringLiteral("-O1"), QStringLiteral("-v0"),
                       "-FE" + folder, folder + "/p.pas"});
        // Returns a compile that is already started; the caller waits for it.
        return p;
    };
    std::vector<std::unique_ptr<QProcess>> running(programs.size());
    size_t next = 0;
    for (size_t k = 0; k < programs.size(); ++k) {
        // Keeps the compile of k+1 running while waiting on k: at k = 0 it starts programs 0 and
        // 1, at k = 1 program 2, and so on.
        while (next < programs.size() && next < k + 2)
            running[next] = compile(next), ++next;
        QProcess& p = *running[k];
        p.waitForFinished(60000);
        // A crash or a nonzero exit code means there is no executable, so the merged compiler
        // output becomes the problem.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            results[k].problem = "fpc: " + QString::fromUtf8(p.readAll());
            continue;
        }
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        run.setProcessEnvironment(env);
        run.start(dir.filePath(QString::number(k) + "/p"), {});
        run.waitForFinished(20000);
        QString text = QString::fromUtf8(run.readAllStandardOutput());
        // One trailing newline is dropped so the split gives no empty last line. Output of a and
        // b, each followed by a newline, becomes two lines, and no output gives an empty list
        // rather than one empty line.
        if (text.endsWith(u'\n'))
            text.chop(1);
        results[k].out = text.isEmpty() ? QStringList() : text.split(u'\n');
        results[k].ok = true;
    }
    return results;
}

// Every case prints the same lines in both.
inline void expectSameAsFpc(const std::vector<DiffCase>& cases)
{
    // Sets Qt's default locale to C, so Qt formatting through the default locale matches the fpc
    // runs under C.UTF-8.
    QLocale::setDefault(QLocale::c());
    std::vector<QString> programs;
    for (const DiffCase& c : cases)
        programs.push_back(diffProgram(c));
    // All fpc compiles and runs finish before our engine runs the first case.
    const std::vector<FpcResult> fpc = runFpc(programs);
    for (size_t k = 0; k < cases.size(); ++k) {
        const DiffCase& c = cases[k];
        // The ASSERT ends the whole call at the first case fpc did not run, which leaves the later
        // cases unchecked.
        ASSERT_TRUE(fpc[k].ok) << c.name << ": " << fpc[k].problem.toStdString();
        const PascalRun r = runPascal(programs[k]);
        EXPECT_TRUE(r.compiled) << c.name << ": " << r.messages.join('\n').toStdString();
        // Comparing the joined lines shows a missing or extra line in one diff. A run-time error
        // from our engine is added to the message.
        EXPECT_EQ(r.out.join('\n').toStdString(), fpc[k].out.join('\n').toStdString())
            << c.name << (r.error.isEmpty() ? "" : " (run-time error: " + r.error.toStdString() + ")");
    }
}
