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

// The operations every codec defines (in uActionCodecs.cpp).
#define ORV_CODEC_OPERATIONS                                                                   \
    static QString Parameters(const QString& variables);                                       \
    static bool FromText(const QString& text, Value& value);                                   \
    static Value FromScript(const TScriptArgs& args);                                          \
    static Value Read(TOrvalisPreferences* prefs, const QString& key, const Value& def);       \
    static bool Write(TOrvalisPreferences* prefs, const QString& key, const Value& value);     \
    static QString MacroArguments(const Value& value);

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

struct TWideString {
    using Value = QString;
    static constexpr const char* DeclarationVariables = "aWidestring";
    static constexpr const char* SwitchVariables = DeclarationVariables;
    static constexpr bool SetOnlyOnChange = false, EmptiedBeforeLoad = false;
    ORV_CODEC_OPERATIONS
};

struct TWStrings {
    using Value = QStringList;
    static constexpr const char* DeclarationVariables = "";
    static constexpr const char* SwitchVariables = "aWStrings";
    static constexpr bool SetOnlyOnChange = false, EmptiedBeforeLoad = true;
    ORV_CODEC_OPERATIONS
};

struct TFontValue {
    using Value = TFont;
    static constexpr const char* DeclarationVariables = "";
    static constexpr const char* SwitchVariables = "aFont";
    static constexpr bool SetOnlyOnChange = false, EmptiedBeforeLoad = false;
    ORV_CODEC_OPERATIONS
};

struct TInteger {
    using Value = int32_t;
    static constexpr const char* DeclarationVariables = "aInteger";
    static constexpr const char* SwitchVariables = DeclarationVariables;
    static constexpr bool SetOnlyOnChange = false, EmptiedBeforeLoad = false;
    ORV_CODEC_OPERATIONS
};

struct TColorValue {
    using Value = TColor;
    static constexpr const char* DeclarationVariables = "aColor";
    static constexpr const char* SwitchVariables = DeclarationVariables;
    static constexpr bool SetOnlyOnChange = false, EmptiedBeforeLoad = false;
    ORV_CODEC_OPERATIONS
};

struct TDouble {
    using Value = double;
    static constexpr const char* DeclarationVariables = "aDouble";
    static constexpr const char* SwitchVariables = DeclarationVariables;
    static constexpr bool SetOnlyOnChange = false, EmptiedBeforeLoad = false;
    ORV_CODEC_OPERATIONS
};

struct TPointValue {
    using Value = TPoint;
    static constexpr const char* DeclarationVariables = "x,y";
    static constexpr const char* SwitchVariables = DeclarationVariables;
    static constexpr bool SetOnlyOnChange = false, EmptiedBeforeLoad = false;
    ORV_CODEC_OPERATIONS
};

struct TRectValue {
    using Value = TRect;
    static constexpr const char* DeclarationVariables = "left,right,top,bottom";
    static constexpr const char* SwitchVariables = "aRect";
    static constexpr bool SetOnlyOnChange = false, EmptiedBeforeLoad = false;
    ORV_CODEC_OPERATIONS
};

struct TBoolean {
    using Value = bool;
    static constexpr const char* DeclarationVariables = "aBoolean";
    static constexpr const char* SwitchVariables = DeclarationVariables;
    static constexpr bool SetOnlyOnChange = true, EmptiedBeforeLoad = false;
    ORV_CODEC_OPERATIONS
};

} // namespace actioncodec
