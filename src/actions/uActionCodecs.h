#pragma once
// What differs between the valued actions, one small codec per value type: the value
// read from a switch text, from script arguments and from the preferences, written to
// the preferences and into a macro line, and the texts of its script declaration.
// The action machinery itself is one template over these (TValuedAction).
#include "platform/uGraphics.h"
#include "uScriptHost.h"

#include <QString>
#include <QStringList>

class TOrvalisPreferences;

// One codec; its operations are defined in uActionCodecs.cpp.
#define ORV_CODEC(Name, ValueType, declarationVariables, switchVariables, setOnlyOnChange, emptiedBeforeLoad) \
    struct Name {                                                                                     \
        using Value = ValueType;                                                                      \
        static constexpr const char* DeclarationVariables = declarationVariables;                     \
        static constexpr const char* SwitchVariables = switchVariables;                               \
        static constexpr bool SetOnlyOnChange = setOnlyOnChange;                                      \
        static constexpr bool EmptiedBeforeLoad = emptiedBeforeLoad;                                  \
        static QString Parameters(const QString& variables);                                          \
        static bool FromText(const QString& text, Value& value);                                      \
        static Value FromScript(const TScriptArgs& args);                                             \
        static Value Read(TOrvalisPreferences* prefs, const QString& key, const Value& def);          \
        static bool Write(TOrvalisPreferences* prefs, const QString& key, const Value& value);        \
        static QString MacroArguments(const Value& value);                                            \
    }

namespace actioncodec {

// Every codec has:
//   Value                       the value type
//   DeclarationVariables        parameter name(s) of the declaration when Variables is empty
//   SwitchVariables             the same for the switch syntax
//   Parameters(variables)       the parameter list of the script procedure
//   FromText(text, value)       the switch text; false leaves the action unchanged
//   FromScript(args)            the arguments of the registered procedure
//   Read / Write                the preference entry
//   MacroArguments(value)       the arguments of the recorded line
//   SetOnlyOnChange, EmptiedBeforeLoad   the two special behaviours

//        codec         value        declaration variables    switch variables  set only on change, emptied before load
ORV_CODEC(TWideString, QString,     "aWidestring",           "aWidestring", false, false);
ORV_CODEC(TWStrings,   QStringList, "",                      "aWStrings",   false, true);
ORV_CODEC(TFontValue,  TFont,       "",                      "aFont",       false, false);
ORV_CODEC(TInteger,    int32_t,     "aInteger",              "aInteger",    false, false);
ORV_CODEC(TColorValue, TColor,      "aColor",                "aColor",      false, false);
ORV_CODEC(TDouble,     double,      "aDouble",               "aDouble",     false, false);
ORV_CODEC(TPointValue, TPoint,      "x,y",                   "x,y",         false, false);
ORV_CODEC(TRectValue,  TRect,       "left,right,top,bottom", "aRect",       false, false);
ORV_CODEC(TBoolean,    bool,        "aBoolean",              "aBoolean",    true,  false);

} // namespace actioncodec
