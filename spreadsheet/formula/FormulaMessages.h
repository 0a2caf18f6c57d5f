// The message texts of the formula machinery: the engine's table where it
// holds them, plus the few texts only the formula code raises, and a
// formatter that takes Qt text.
#pragma once

#include "spreadsheet/core/EngineMessages.h"

#include <QString>

#include <initializer_list>
#include <string>
#include <variant>

namespace spreadsheet::FormulaMessages {

inline const char *const LogicalError = MessageText(MessageId::LogicalError);
inline const char *const TokenNotSupported = MessageText(MessageId::UnsupportedToken);
inline const char *const IndexOutOfRange = MessageText(MessageId::IndexOutOfRange);
inline const char *const ErrorReadingRecord = MessageText(MessageId::ErrorReadingRecord);
inline const char *const MustStartWithEquals = MessageText(MessageId::FormulaMustStartWithEquals);
inline const char *const FormulaTooLong = MessageText(MessageId::FormulaTooLong);
inline const char *const UnexpectedChar = MessageText(MessageId::UnexpectedChar);
inline const char *const UnexpectedEnd = MessageText(MessageId::UnexpectedEndOfFormula);
inline const char *const UnterminatedString = MessageText(MessageId::UnterminatedString);
inline const char *const MissingParenthesis = MessageText(MessageId::MissingClosingParenthesis);
inline const char *const UnexpectedIdentifier = MessageText(MessageId::UnexpectedIdentifier);
inline const char *const FunctionNotFound = MessageText(MessageId::FunctionNotFound);
inline const char *const InvalidParamCount = MessageText(MessageId::WrongParameterCount);
inline const char *const InvalidSheet = MessageText(MessageId::InvalidSheet);
inline const char *const StringExpected = MessageText(MessageId::StringExpected);
inline const char *const FormulaNotSupported = MessageText(MessageId::UnsupportedFormulaAt);
inline const char *const TooManyEntries = MessageText(MessageId::TooManyEntries);
inline const char *const SharedFormulaNotFound = MessageText(MessageId::SharedFormulaNotFound);

inline constexpr const char *StringStackEmpty = "String Stack is empty";
inline constexpr const char *WhiteSpaceStackEmpty = "WhiteSpace Stack is empty";
inline constexpr const char *NameTableNil = "Name table must not be nil";
inline constexpr const char *ReferencesNil = "References must not be nil";
inline constexpr const char *ArrayFormulasUnsupported = "Writing array formulas is not yet supported";
inline constexpr const char *NameNotSupported = "Error in Worksheet name: \"%s\". Token Id: 0x%2x";
inline constexpr const char *InvalidFloat = "'%s' is not a valid floating point value";
// A string literal is stored with a one-byte length, so longer text cannot be
// written into a token at all.
inline constexpr const char *StringTooLong = "String too long on formula: \"%s\"";

using Arg = std::variant<long long, QString>;

// Fills the text's %d, %x and %s places in order, as the engine's formatter does.
std::string Format(const char *pattern, std::initializer_list<Arg> args);

} // namespace spreadsheet::FormulaMessages
