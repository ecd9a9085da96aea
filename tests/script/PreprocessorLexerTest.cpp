// Token streams of PreprocessorLexer: directives, white space and line ends as tokens,
// comments, and its own numbering.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "PreprocessorLexer.hpp"
#include "antlr/TokenStreamRecognitionException.hpp"
#include "tests/script/LexerTestSupport.h"

namespace {

// Indexed by token type: entry i names type i, so every position must match
// PreprocessorLexerTokenTypes (NumberingIsItsOwn pins INCLUDE at 4 through ML_COMMENT at 65).
// Entries such as "<0>", "<2>" and "<3>" fill numbers that no rule produces, and 1 is the
// end-of-input type.
const char* const kNames[] = {
    "<0>",
    "EOF",
    "<2>",
    "<3>",
    "INCLUDE",
    "DEFINE",
    "IFDEF",
    "IFNDEF",
    "ELSE",
    "ENDIF",
    "LPAREN",
    "RPAREN",
    "LBRACKET",
    "RBRACKET",
    "LCURLY",
    "RCURLY",
    "SEMI",
    "COMMA",
    "SELECT",
    "ALTERNATE",
    "ASSIGN",
    "ASSIGN_ADD",
    "ASSIGN_SUB",
    "ASSIGN_MUL",
    "ASSIGN_DIV",
    "ASSIGN_MOD",
    "ASSIGN_LSL",
    "ASSIGN_ASR",
    "ASSIGN_LSR",
    "ASSIGN_AND",
    "ASSIGN_OR",
    "ASSIGN_XOR",
    "LOGICAL_AND",
    "LOGICAL_OR",
    "LOGICAL_NOT",
    "EQ",
    "GTHAN",
    "LTHAN",
    "GTE",
    "LTE",
    "NE",
    "BIT_AND",
    "BIT_OR",
    "BIT_XOR",
    "BIT_NOT",
    "LSL",
    "LSR",
    "ASR",
    "PLUS",
    "MINUS",
    "MULTIPLY",
    "DIVIDE",
    "MOD",
    "INC",
    "DEC",
    "WS",
    "NEWLINE",
    "STRING_LITERAL",
    "QUOTED_LITERAL",
    "IDENTIFIER",
    "ESC",
    "HEX_DIGIT",
    "EXPONENT",
    "NUMERIC_LITERAL",
    "SL_COMMENT",
    "ML_COMMENT",
};

// Writes each carriage return, line feed and tab as a backslash pair, so "a\r\n" comes out as the
// five characters a\r\n; every other character, form feed included, passes through unchanged.
std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

// "NAME text" per token (line ends shown as \r and \n), separated by " | ".
std::string Lex(const std::string& text) {
  // A type outside the table is printed as "?" instead of reading past the end of kNames.
  return lexertest::Lex<PreprocessorLexer>(
      text, [](int type) { return type >= 0 && type < static_cast<int>(std::size(kNames)) ? kNames[type] : "?"; },
      Visible);
}

// One input and the exact string Lex must produce for it.
struct LexCase {
  const char* text;
  const char* tokens;
};

const LexCase kCases[] = {
    {"#include \"lib/x.as\"", "INCLUDE #include | WS   | STRING_LITERAL \"lib/x.as\""},
    {"#define DEBUG 1", "DEFINE #define | WS   | IDENTIFIER DEBUG | WS   | NUMERIC_LITERAL 1"},
    {"#ifdef A", "IFDEF #ifdef | WS   | IDENTIFIER A"},
    {"#ifndef A", "IFNDEF #ifndef | WS   | IDENTIFIER A"},
    {"#else\n#endif", "ELSE #else | NEWLINE \\n | ENDIF #endif"},
    {"#ifdefined", "IFDEF #ifdef | IDENTIFIER ined"},
    {"#endifx", "ENDIF #endif | IDENTIFIER x"},
    {"  \t\f", "WS   | WS   | WS \\t | WS \f"},
    {"\r\n", "NEWLINE \\r\\n"},
    {"\n\r", "NEWLINE \\n | NEWLINE \\r"},
    {"\r\r\n\n", "NEWLINE \\r | NEWLINE \\r\\n | NEWLINE \\n"},
    {"if (a) {", "IDENTIFIER if | WS   | LPAREN ( | IDENTIFIER a | RPAREN ) | WS   | LCURLY {"},
    {"var keyPress in", "IDENTIFIER var | WS   | IDENTIFIER keyPress | WS   | IDENTIFIER in"},
    {".", "NUMERIC_LITERAL ."},
    {"a.b 1.5 .5 0x1F",
     "IDENTIFIER a | NUMERIC_LITERAL . | IDENTIFIER b | WS   | "
     "NUMERIC_LITERAL 1.5 | WS   | NUMERIC_LITERAL .5 | WS   | NUMERIC_LITERAL 0x1F"},
    {"a // note\nb", "IDENTIFIER a | WS   | SL_COMMENT // note\\n | IDENTIFIER b"},
    {"a//x\r\nb", "IDENTIFIER a | SL_COMMENT //x\\r\\n | IDENTIFIER b"},
    {"a//x\rb", "IDENTIFIER a | SL_COMMENT //x\\r | IDENTIFIER b"},
    {"// end", "SL_COMMENT // end"},
    {"a/* x */b", "IDENTIFIER a | ML_COMMENT /* x */ | IDENTIFIER b"},
    {"/***/", "ML_COMMENT /***/"},
    {"/**/ /* a ** b */", "ML_COMMENT /**/ | WS   | ML_COMMENT /* a ** b */"},
    {"/* /* */ */", "ML_COMMENT /* /* */ | WS   | MULTIPLY * | DIVIDE /"},
    {"a/b/=c", "IDENTIFIER a | DIVIDE / | IDENTIFIER b | ASSIGN_DIV /= | IDENTIFIER c"},
    {"(){}[];,?:",
     "LPAREN ( | RPAREN ) | LCURLY { | RCURLY } | LBRACKET [ | RBRACKET ] | "
     "SEMI ; | COMMA , | SELECT ? | ALTERNATE :"},
    {"x>>>=1", "IDENTIFIER x | ASSIGN_LSR >>>= | NUMERIC_LITERAL 1"},
    {"= += -= *= /= %= <<= >>= >>>= &= |= ^=",
     "ASSIGN = | WS   | ASSIGN_ADD += | WS   | ASSIGN_SUB -= | WS   | ASSIGN_MUL *= | WS   | "
     "ASSIGN_DIV /= | WS   | ASSIGN_MOD %= | WS   | ASSIGN_LSL <<= | WS   | ASSIGN_ASR >>= | WS   | "
     "ASSIGN_LSR >>>= | WS   | ASSIGN_AND &= | WS   | ASSIGN_OR |= | WS   | ASSIGN_XOR ^="},
    {"&&||!==><>=<=!=",
     "LOGICAL_AND && | LOGICAL_OR || | NE != | ASSIGN = | GTHAN > | "
     "LTHAN < | GTE >= | LTE <= | NE !="},
    {"& | ^ ~ << >>> >> + - * % ++ --",
     "BIT_AND & | WS   | BIT_OR | | WS   | BIT_XOR ^ | WS   | BIT_NOT ~ | WS   | LSL << | WS   | "
     "LSR >>> | WS   | ASR >> | WS   | PLUS + | WS   | MINUS - | WS   | MULTIPLY * | WS   | "
     "MOD % | WS   | INC ++ | WS   | DEC --"},
    {"'a\"b' \"it's\"", "QUOTED_LITERAL 'a\"b' | WS   | STRING_LITERAL \"it's\""},
    {"\"// not a comment\"", "STRING_LITERAL \"// not a comment\""},
    {"", ""},
};

// Each case is checked on its own, and a failure prints the input with its line ends escaped.
TEST(PreprocessorLexer, TokenStreams) {
  for (const LexCase& c : kCases) EXPECT_EQ(Lex(c.text), c.tokens) << "input: " << Visible(c.text);
}

// Directive names must match exactly and in lower case. Unclosed comments and strings, a quoted
// literal that crosses a line end, and a character no rule accepts must all throw within the first
// 20 tokens.
TEST(PreprocessorLexer, RefusesUnknownDirectivesAndUnclosedText) {
  const char* bad[] = {"#Include \"x\"", "#pragma once", "# include", "#if A", "#inclde \"x\"",
                       "#endf",          "#elif",        "#",         "#d",    "/* open",
                       "/* open *",      "\"abc",        "'abc\n'",   "@"};
  for (const char* text : bad) EXPECT_TRUE(lexertest::Refuses<PreprocessorLexer>(text, 20)) << "input: " << text;
}

TEST(PreprocessorLexer, LineCounting) {
  // A line comment at the end of input still advances the line.
  {
    std::istringstream in("// end");
    PreprocessorLexer lexer(in);
    EXPECT_EQ(lexer.nextToken()->getType(), PreprocessorLexerTokenTypes::SL_COMMENT);
    antlr::RefToken eof = lexer.nextToken();
    EXPECT_EQ(eof->getType(), antlr::Token::EOF_TYPE);
    EXPECT_EQ(eof->getLine(), 2);
  }
  // A block comment over three lines moves the next token two lines down.
  struct Case {
    // Input text containing a token "x", and the line number that token must report.
    const char* text;
    int line;
  } cases[] = {
      {"/* a\n b\n c */x", 3}, {"/* a\r\n b\r\n */x", 3}, {"/* a\r b\r */x", 3}, {"a\r\nx", 2}, {"a\n\rx", 3},
      {"// c\nx", 2},          {"// c\r\nx", 2},          {"\n\n/**/x", 3},
  };
  for (const Case& c : cases) {
    const antlr::RefToken token = lexertest::TokenWithText<PreprocessorLexer>(c.text, "x");
    // TokenWithText returns the end-of-input token when no "x" is found, so this assertion stops
    // before a line check on the wrong token.
    ASSERT_EQ(token->getText(), "x") << Visible(c.text);
    EXPECT_EQ(token->getLine(), c.line) << Visible(c.text);
  }
}

// kNames positions depend on these values; if the grammar renumbers its tokens, the table has to
// move with it.
TEST(PreprocessorLexer, NumberingIsItsOwn) {
  EXPECT_EQ(PreprocessorLexerTokenTypes::INCLUDE, 4);
  EXPECT_EQ(PreprocessorLexerTokenTypes::ENDIF, 9);
  EXPECT_EQ(PreprocessorLexerTokenTypes::LPAREN, 10);
  EXPECT_EQ(PreprocessorLexerTokenTypes::ASSIGN, 20);
  EXPECT_EQ(PreprocessorLexerTokenTypes::DEC, 54);
  EXPECT_EQ(PreprocessorLexerTokenTypes::NEWLINE, 56);
  EXPECT_EQ(PreprocessorLexerTokenTypes::STRING_LITERAL, 57);
  EXPECT_EQ(PreprocessorLexerTokenTypes::IDENTIFIER, 59);
  EXPECT_EQ(PreprocessorLexerTokenTypes::NUMERIC_LITERAL, 63);
  EXPECT_EQ(PreprocessorLexerTokenTypes::SL_COMMENT, 64);
  EXPECT_EQ(PreprocessorLexerTokenTypes::ML_COMMENT, 65);
}

// Once input is used up, further calls keep returning the end-of-input type and do not throw.
TEST(PreprocessorLexer, EndOfInputRepeats) {
  std::istringstream in("x");
  PreprocessorLexer lexer(in);
  EXPECT_EQ(lexer.nextToken()->getType(), PreprocessorLexerTokenTypes::IDENTIFIER);
  EXPECT_EQ(lexer.nextToken()->getType(), antlr::Token::EOF_TYPE);
  EXPECT_EQ(lexer.nextToken()->getType(), antlr::Token::EOF_TYPE);
}

}  // namespace
